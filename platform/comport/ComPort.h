// TComPort: one serial port over POSIX termios, named "COMn" and resolved through the
// serial-port view. Opening is exclusive (the UUCP lock file, no other process holding the
// device, TIOCEXCL and an advisory lock); closing drops DTR and RTS. Read and Write block
// within their time-outs; every port error (device missing, busy, vanished, I/O error) is an
// EComPort.
#pragma once

#include <memory>
#include <string>

#include "Controls.h"
#include "System.h"

// The errors of this library. WinCode is the system error number behind the failure, 0 when
// there is none.
class EComPort : public Exception {
 public:
  explicit EComPort(const AnsiString& message, int winCode = 0)
      : Exception(message), WinCode(winCode) {}
  int WinCode;
};

namespace comport {
class DeviceLock;
}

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

class TComPort : public TComponent {
 public:
  explicit TComPort(TComponent* owner);
  ~TComPort() override;  // closes the port without the after-close event

  // The port's name, such as "COM2".
  AnsiString Port() const { return port_; }
  void SetPort(const AnsiString& port) { port_ = port; }

  // Settings: Open applies them, so they are set while the port is closed.
  int BaudRate() const { return baudRate_; }  // bits per second
  void SetBaudRate(int rate) { baudRate_ = rate; }
  TDataBits DataBits() const { return dataBits_; }
  void SetDataBits(TDataBits bits) { dataBits_ = bits; }
  TParityBits Parity() const { return parity_; }
  void SetParity(TParityBits parity) { parity_ = parity; }
  TStopBits StopBits() const { return stopBits_; }
  void SetStopBits(TStopBits bits) { stopBits_ = bits; }
  const TComFlowControl& FlowControl() const { return flowControl_; }
  void SetFlowControl(const TComFlowControl& flowControl) { flowControl_ = flowControl; }
  const TComTimeouts& Timeouts() const { return timeouts_; }
  void SetTimeouts(const TComTimeouts& timeouts) { timeouts_ = timeouts; }

  // Run on the thread that opens or closes the port, with the port as sender.
  TNotifyEvent OnAfterOpen;
  TNotifyEvent OnAfterClose;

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
  void ReleaseDevice();
  void SetModemLine(int line, bool on);
  void RequireOpen(const char* operation) const;
  [[noreturn]] void ThrowPortError(const char* operation, int error) const;

  AnsiString port_ = "COM1";
  int baudRate_ = 9600;
  TDataBits dataBits_ = dbEight;
  TParityBits parity_ = prNone;
  TStopBits stopBits_ = sbOneStopBit;
  TComFlowControl flowControl_;
  TComTimeouts timeouts_;

  int fd_ = -1;
  std::unique_ptr<comport::DeviceLock> lock_;
  std::string device_;
};
