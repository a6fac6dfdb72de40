// TComPort: one serial port over POSIX termios, named "COMn" and resolved through the
// serial-port view. Opening is exclusive; Read and Write block within their time-outs;
// every port error (device missing, busy, vanished, I/O error) is an EComPort.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

class TObject;

// The errors of this library. WinCode is the system error number behind the failure, 0 when
// there is none.
class EComPort : public std::runtime_error {
 public:
  EComPort(const std::string& message, int winCode = 0)
      : std::runtime_error(message), WinCode(winCode) {}
  int WinCode;
};

enum TDataBits { dbFive, dbSix, dbSeven, dbEight };
enum TParityBits { prNone, prOdd, prEven, prMark, prSpace };
enum TStopBits { sbOneStopBit, sbOne5StopBits, sbTwoStopBits };
// What the DTR and RTS lines do at opening: held low, raised, or (RTS) driven by the
// hardware handshake.
enum TDTRFlowControl { dtrDisable, dtrEnable };
enum TRTSFlowControl { rtsDisable, rtsEnable, rtsHandshake };

struct TComFlowControl {
  bool OutCTSFlow = false;  // hardware handshake (RTS/CTS)
  bool XonXoffOut = false;
  bool XonXoffIn = false;
  TDTRFlowControl ControlDTR = dtrDisable;
  TRTSFlowControl ControlRTS = rtsDisable;
};

// Milliseconds. A read ends ReadInterval after the last byte (0: no interval time-out), or
// ReadTotalConstant + ReadTotalMultiplier per requested byte after the call (both 0: no
// total time-out). A write ends WriteTotalConstant + WriteTotalMultiplier per byte after the
// call (both 0: no time-out).
struct TComTimeouts {
  int ReadInterval = 0;
  int ReadTotalMultiplier = 0;
  int ReadTotalConstant = 0;
  int WriteTotalMultiplier = 0;
  int WriteTotalConstant = 0;
};

using TComPortEvent = std::function<void(TObject* Sender)>;

class TComPort {
 public:
  TComPort();
  ~TComPort();  // closes the port
  TComPort(const TComPort&) = delete;
  TComPort& operator=(const TComPort&) = delete;

  // Settings: read by Open, so they are set while the port is closed.
  std::string Port = "COM1";
  int BaudRate = 9600;  // bits per second
  TDataBits DataBits = dbEight;
  TParityBits Parity = prNone;
  TStopBits StopBits = sbOneStopBit;
  TComFlowControl FlowControl;
  TComTimeouts Timeouts;

  // Run on the thread that opens or closes the port; Sender is null.
  TComPortEvent OnAfterOpen;
  TComPortEvent OnAfterClose;

  // Opens the port named by Port; does nothing when it is open already.
  void Open();
  // Closes the port; does nothing (and raises no event) when it is not open.
  void Close();
  bool Connected() const { return fd_ >= 0; }

  void SetDTR(bool on);
  void SetRTS(bool on);
  // Discards what waits in the receive and/or transmit buffer.
  void ClearBuffer(bool input, bool output);
  // Returns the number of bytes sent before the write time-out (all of them normally).
  int Write(const void* buffer, int count);
  // Returns as soon as count bytes have arrived, or with fewer (0 to count) when a time-out
  // ends the read. A time-out is no error.
  int Read(void* buffer, int count);

 private:
  void ApplySettings();
  void SetModemLine(int line, bool on);
  void RequireOpen(const char* operation) const;
  [[noreturn]] void ThrowPortError(const char* operation, int error) const;

  int fd_ = -1;
  std::string device_;
};
