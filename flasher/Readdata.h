// TReadData: the worker thread that carries out one device operation over the serial port
// while the main window waits for it. Its exit code is 0 when the operation succeeded and 1
// otherwise; what it does and how it ended is shown in the window's status line.
#pragma once

#include <cstdint>
#include <functional>

#include "ComCtrls.h"
#include "ComPort.h"
#include "Graphics.h"
#include "StdCtrls.h"
#include "Thread.h"

class TReadData : public TThread {
 public:
  // For the image operations 0 to 2 (and any other).
  TReadData(bool CreateSuspended, std::int8_t Operation, std::int8_t FlashArea,
            std::uint8_t* DataBuffer, std::uint32_t DataSize, std::uint32_t BaseAddress,
            TComPort* SerialPort, TProgressBar* ProgressBar, TLabel* StatusLabel);
  // For the command operations 3 to 10: no flash area, base address 0, no progress bar.
  TReadData(bool CreateSuspended, std::int8_t Operation, std::uint8_t* DataBuffer,
            std::uint32_t DataSize, TComPort* SerialPort, TLabel* StatusLabel);
  ~TReadData() override;

 protected:
  void Execute() override;

 private:
  // Shows the text in the status line in the colour; both are on screen when it returns.
  void ReportStatus(const AnsiString& Text, TColor Color);

  // The frame exchanges; each returns 0 on success, 1 after showing its failure text.
  std::uint8_t FrameCheckByte(const std::uint8_t* Data, int Count);
  int ReadCommand(std::uint8_t* Destination, std::uint8_t Command);
  int WriteCommand(const std::uint8_t* Source, std::uint8_t Command);
  int WriteImage(const std::uint8_t* Image);
  int ReadImage(std::uint8_t* Destination);

  // Steps of Execute and of the exchanges.
  void RunOperation(std::uint8_t* scratch);
  // The read-back against the image: success text when they agree, else the red text.
  void ReportComparison(const std::uint8_t* readBack, const char* same, const char* different);
  void Succeed(const char* text);
  bool SendBinaryMode();
  bool PreRead();
  int Transact(const std::uint8_t* request, int requestLength, std::uint8_t* reply,
               int replyLength);
  int FinishFrame(std::uint8_t* frame, std::uint8_t command, std::uint16_t payloadLength);
  bool ReplyCheckByteFits(const std::uint8_t* reply, int length);
  void ReportMissingReply(int count);
  // A transaction whose reply must arrive whole with a good check byte; reports the failure.
  bool ExchangeWholeFrame(const std::uint8_t* request, int requestLength, std::uint8_t* reply,
                          int replyLength);
  void ReportPortError();
  void ResetProgress();
  void ShowProgress(std::uint32_t position);
  // One exchange per chunk of the image, with the area's write or read command; the exchange
  // returns 0 to go on. Progress follows the chunks done.
  using ChunkExchange =
      std::function<int(std::uint8_t command, std::uint32_t offset, std::uint32_t count)>;
  int ForEachChunk(bool writing, const ChunkExchange& exchange);

  TComPort* FSerialPort;
  std::int8_t FOperation;
  std::int8_t FArea;
  std::uint8_t* FDataBuffer;
  std::uint32_t FDataSize;
  std::uint32_t FBaseAddress;
  TProgressBar* FProgressBar;
  TLabel* FStatusLabel;
};
