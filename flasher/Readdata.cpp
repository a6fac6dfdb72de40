/*
 * Runs one device operation on a worker thread over the serial port. Execute opens the port, and
 * RunOperation sends the BINARY line. It then moves a whole flash image chunk by chunk (read,
 * write with read-back, or compare), or makes one command exchange, and the port is closed again.
 * Every exchange uses frames of a start byte, command, little-endian 16-bit payload length,
 * payload and a check byte over command, length and payload. The exit code starts at 1 and only
 * Succeed sets 0, so any failure, including an unknown operation, leaves 1.
 */
#include "Readdata.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace {

// First byte of every request and of every accepted reply.
constexpr std::uint8_t kStartByte = 0x05;
// Every request and reply of an exchange fits in a buffer of this size.
constexpr int kFrameBufferSize = 300;
// Payload limit of one command frame: 300 minus start byte, command, two length bytes and check
// byte. FDataSize 295 thus gives a 300-byte reply.
constexpr std::uint32_t kMaxCommandPayload = kFrameBufferSize - 5;
// Image chunk size; a write request then holds 256 + 11 = 267 bytes, within the 300-byte buffer.
constexpr std::uint32_t kChunkSize = 256;
// Write acknowledgement: 4 header bytes, echoed address at 4, echoed count at 8, status at 10 and
// the check byte last, at 12.
constexpr int kImageWriteReplyLength = 13;
// 4 header bytes, 4 of address, 2 of count and the check byte, so a 256-byte chunk comes back as
// 267 bytes.
constexpr int kImageReadOverhead = 11;  // reply bytes besides the chunk's data
// Sends of one request in Transact while its reply keeps coming back short.
constexpr int kAttempts = 3;

const char kIdentifying[] = "Идентификация...";
const char kReading[] = "Чтение данных из памяти контроллера...";
const char kWriting[] = "Передача данных в память контроллера...";
const char kNoAnswer[] = "Нет ответа от устройства";
const char kNoCorrectAnswer[] = "Нет корректного ответа от устройства";
const char kTransferCode1[] = "Ошибка передачи данных, код 1";
const char kTransferCode2[] = "Ошибка передачи данных, код 2";
const char kTransferCode3[] = "Ошибка передачи данных, код 3";
const char kFlashFailure[] = "Внутренняя ошибка взаимодействия с FLASH памятью";
const char kPasswordRequired[] =
    "Взаимодействие запрещено без указания пароля, команды чтения/записи и ряд управляющих "
    "команд не могут быть выполнены";
const char kBadFlashArea[] = "Ошибка идентификатора области FLASH памяти";

struct AreaCommands {
  std::uint8_t write;
  std::uint8_t read;
};

// Flash areas 1 to 6.
constexpr AreaCommands kAreaCommands[] = {{6, 7}, {1, 2}, {3, 4}, {8, 9}, {18, 19}, {10, 11}};

// Area n uses kAreaCommands[n - 1], e.g. area 2 writes with command 1 and reads with 2; any other
// area gives null.
const AreaCommands* CommandsOfArea(int area) {
  if (area < 1 || area > 6) return nullptr;
  return &kAreaCommands[area - 1];
}

// Operations 3 to 10: one command exchange each.
struct CommandOperation {
  std::uint8_t command;
  bool write;
  const char* success;
};

// Indexed by operation minus 3: operation 3 reads with command 5 and operation 10 writes with
// command 20. The success text is shown only when the exchange returns 0.
constexpr CommandOperation kCommandOperations[] = {
    {5, false, "Версия устройства считана"}, {12, false, "Данные считаны"},
    {13, true, "Данные переданы"},           {14, false, "Данные считаны"},
    {15, true, "Данные переданы"},           {16, true, "Перезагрузка устройства инициирована"},
    {17, true, "Данные переданы"},           {20, true, "Данные переданы"},
};

// Little-endian: 0x1234 is stored as 34 12, and PutU32 writes the low half first.
void PutU16(std::uint8_t* at, std::uint32_t value) {
  at[0] = value & 0xFF;
  at[1] = (value >> 8) & 0xFF;
}

void PutU32(std::uint8_t* at, std::uint32_t value) {
  PutU16(at, value & 0xFFFF);
  PutU16(at + 2, value >> 16);
}

std::uint32_t GetU16(const std::uint8_t* at) {
  return at[0] | at[1] << 8;
}

std::uint32_t GetU32(const std::uint8_t* at) {
  return GetU16(at) | GetU16(at + 2) << 16;
}

}  // namespace

TReadData::TReadData(bool CreateSuspended, std::int8_t Operation, std::int8_t FlashArea,
                     std::uint8_t* DataBuffer, std::uint32_t DataSize, std::uint32_t BaseAddress,
                     TComPort* SerialPort, TProgressBar* ProgressBar, TLabel* StatusLabel)
    : TThread(CreateSuspended),
      FSerialPort(SerialPort),
      FOperation(Operation),
      FArea(FlashArea),
      FDataBuffer(DataBuffer),
      FDataSize(DataSize),
      FBaseAddress(BaseAddress),
      FProgressBar(ProgressBar),
      FStatusLabel(StatusLabel) {
  // Failure until Succeed runs, so every early return ends with exit code 1.
  SetReturnValue(1);
}

// With area 0 and no progress bar, an image operation built this way stops with the flash-area
// error, since CommandsOfArea has nothing for area 0.
TReadData::TReadData(bool CreateSuspended, std::int8_t Operation, std::uint8_t* DataBuffer,
                     std::uint32_t DataSize, TComPort* SerialPort, TLabel* StatusLabel)
    : TReadData(CreateSuspended, Operation, 0, DataBuffer, DataSize, 0, SerialPort, nullptr,
                StatusLabel) {}

// The run may still use this object until the wait of the base has ended.
TReadData::~TReadData() {
  EndRun();
}

void TReadData::Execute() {
  // Read-back target of FDataSize bytes, so a failed or partial read never overwrites the caller's
  // buffer.
  std::vector<std::uint8_t> scratch(FDataSize);
  // The port counts as open before its after-open handler runs, so a handler that throws
  // (DTR on an adapter that has just vanished) leaves it connected: the throw decides.
  bool opened = true;
  try {
    FSerialPort->Open();
  } catch (const std::exception&) {
    opened = false;
  }
  if (opened && FSerialPort->Connected()) {
    RunOperation(scratch.data());
  } else {
    ReportStatus("Невозможно открыть " + FSerialPort->Port(), clRed);
  }
  try {
    // Closed only if still connected. A failure to close is swallowed, since the status line
    // already shows the outcome.
    if (FSerialPort->Connected()) FSerialPort->Close();
  } catch (const std::exception&) {
    // the run is over; there is nothing left to report
  }
}

void TReadData::RunOperation(std::uint8_t* scratch) {
  // Outside 0 to 10, nothing is sent or shown, and the exit code stays 1.
  if (FOperation < 0 || FOperation > 10) return;
  // The order differs by group. Image operations show the identifying text and then the read or
  // write text before BINARY goes out, so only the latter stays visible. Command operations send
  // BINARY first and then show the identifying text.
  if (FOperation <= 2) {
    ReportStatus(kIdentifying, clBlack);
    ReportStatus(FOperation == 1 ? kWriting : kReading, clBlack);
    if (!SendBinaryMode()) return;
  } else {
    if (!SendBinaryMode()) return;
    ReportStatus(kIdentifying, clBlack);
  }

  switch (FOperation) {
    case 0:
      if (ReadImage(scratch) != 0) return;
      // Copied only after every chunk has arrived and passed its checks.
      std::copy_n(scratch, FDataSize, FDataBuffer);
      Succeed("Данные считаны успешно");
      return;
    case 1:
      // The write is read back over the same range, and all FDataSize bytes are compared with the
      // source.
      if (WriteImage(FDataBuffer) != 0) return;
      ReportStatus(kReading, clBlack);
      if (ReadImage(scratch) != 0) return;
      ReportComparison(scratch, "Программирование завершено успешно",
                       "Ошибка, найдены несоответствия в данных");
      return;
    case 2:
      if (ReadImage(scratch) != 0) return;
      ReportComparison(scratch, "Данные в памяти контроллера аналогичны текущим",
                       "Данные в памяти контроллера отличаются от текущих");
      return;
  }
  // FOperation is 3 to 10 here, so the index falls within the eight entries.
  const CommandOperation& operation = kCommandOperations[FOperation - 3];
  int result = operation.write ? WriteCommand(FDataBuffer, operation.command)
                               : ReadCommand(FDataBuffer, operation.command);
  if (result == 0) Succeed(operation.success);
}

void TReadData::ReportComparison(const std::uint8_t* readBack, const char* same,
                                 const char* different) {
  // A single differing byte among the FDataSize compared selects the red text.
  if (std::equal(readBack, readBack + FDataSize, FDataBuffer))
    Succeed(same);
  else
    ReportStatus(different, clRed);
}

void TReadData::Succeed(const char* text) {
  SetReturnValue(0);
  ReportStatus(text, clBlue);
}

void TReadData::ReportStatus(const AnsiString& Text, TColor Color) {
  FStatusLabel->SetCaption(Text);
  FStatusLabel->Font->SetColor(Color);
  FStatusLabel->Repaint();
  if (TWinControl* parent = FStatusLabel->Parent()) parent->Repaint();
}

void TReadData::ReportPortError() {
  ReportStatus("Ошибка порта " + FSerialPort->Port(), clRed);
}

// Switches the controller to framed exchange; no answer is awaited.
bool TReadData::SendBinaryMode() {
  try {
    FSerialPort->ClearBuffer(true, true);
    // Seven bytes: the word and its carriage return; both buffers are cleared first so that no
    // stale bytes precede it.
    FSerialPort->Write("BINARY\r", 7);
  } catch (const std::exception&) {
    ReportPortError();
    return false;
  }
  return true;
}

// One byte, or the read time-out, before the first request of an exchange; the byte is
// dropped.
bool TReadData::PreRead() {
  std::uint8_t discarded = 0;
  try {
    FSerialPort->Read(&discarded, 1);
  } catch (const std::exception&) {
    ReportPortError();
    return false;
  }
  return true;
}

// Sends the request and reads the reply, again while the reply is short, three times at
// most. Returns the count received, or -1 after a port error (already reported).
int TReadData::Transact(const std::uint8_t* request, int requestLength, std::uint8_t* reply,
                        int replyLength) {
  int count = 0;
  try {
    // Each attempt clears both buffers and resends the whole request, so a late reply to an
    // earlier attempt does not mix into the next. The loop stops at the first full-length reply,
    // and the count of the last attempt is returned.
    for (int attempt = 0; attempt < kAttempts && count != replyLength; ++attempt) {
      FSerialPort->ClearBuffer(true, true);
      FSerialPort->Write(request, requestLength);
      count = FSerialPort->Read(reply, replyLength);
    }
  } catch (const std::exception&) {
    ReportPortError();
    return -1;
  }
  return count;
}

// Completes a request whose payload stands at frame + 4; returns the frame's length.
int TReadData::FinishFrame(std::uint8_t* frame, std::uint8_t command, std::uint16_t payloadLength) {
  // For example, command 5 with no payload gives 05 05 00 00 and then the check byte 0xFB over 05
  // 00 00: a 5-byte frame.
  frame[0] = kStartByte;
  frame[1] = command;
  PutU16(frame + 2, payloadLength);
  // The caller must leave room for payloadLength + 5 bytes in frame.
  frame[4 + payloadLength] = FrameCheckByte(frame + 1, 3 + payloadLength);
  return payloadLength + 5;
}

bool TReadData::ReplyCheckByteFits(const std::uint8_t* reply, int length) {
  // Covers bytes 1 to length − 2, i.e. all but the start byte and the check byte itself.
  if (FrameCheckByte(reply + 1, length - 2) == reply[length - 1]) return true;
  ReportStatus(kTransferCode2, clRed);
  return false;
}

bool TReadData::ExchangeWholeFrame(const std::uint8_t* request, int requestLength,
                                   std::uint8_t* reply, int replyLength) {
  const int count = Transact(request, requestLength, reply, replyLength);
  if (count < 0) return false;
  // A reply still short after all attempts: zero bytes counts as no answer, any other count as a
  // wrong one.
  if (count != replyLength) {
    ReportMissingReply(count);
    return false;
  }
  return ReplyCheckByteFits(reply, replyLength);
}

void TReadData::ReportMissingReply(int count) {
  ReportStatus(count == 0 ? kNoAnswer : kNoCorrectAnswer, clRed);
}

void TReadData::ResetProgress() {
  if (!FProgressBar) return;
  FProgressBar->SetPosition(0);
  // Max becomes the image size, so the position can be set straight to the byte offset.
  FProgressBar->SetMax(static_cast<int>(FDataSize));
}

void TReadData::ShowProgress(std::uint32_t position) {
  if (FProgressBar) FProgressBar->SetPosition(static_cast<int>(position));
}

std::uint8_t TReadData::FrameCheckByte(const std::uint8_t* Data, int Count) {
  std::uint8_t sum = 0;
  for (int i = 0; i < Count; ++i) sum ^= Data[i];
  // The XOR of the bytes, negated in one byte: an XOR of 0x05 gives 0xFB, and an XOR of 0 gives
  // 0x100, which truncates to 0.
  return static_cast<std::uint8_t>(0x100 - sum);
}

int TReadData::ReadCommand(std::uint8_t* Destination, std::uint8_t Command) {
  // The reply would not fit in the exchange's buffer.
  if (FDataSize > kMaxCommandPayload) {
    ReportStatus(kTransferCode3, clRed);
    return 1;
  }
  if (!PreRead()) return 1;
  std::uint8_t request[kFrameBufferSize];
  std::uint8_t reply[kFrameBufferSize];
  int requestLength = FinishFrame(request, Command, 0);
  // The reply carries FDataSize payload bytes in the same frame layout, e.g. 16 bytes give a
  // 21-byte reply.
  int replyLength = static_cast<int>(FDataSize) + 5;
  if (!ExchangeWholeFrame(request, requestLength, reply, replyLength)) return 1;
  // The check byte is already verified; the start byte and the echoed command must also match.
  if (reply[0] != kStartByte || reply[1] != Command) {
    ReportStatus(kTransferCode3, clRed);
    return 1;
  }
  std::copy_n(reply + 4, FDataSize, Destination);
  return 0;
}

int TReadData::WriteCommand(const std::uint8_t* Source, std::uint8_t Command) {
  if (FDataSize > kMaxCommandPayload) {
    ReportStatus(kTransferCode3, clRed);
    return 1;
  }
  if (!PreRead()) return 1;
  std::uint8_t request[kFrameBufferSize];
  std::uint8_t reply[kFrameBufferSize];
  std::copy_n(Source, FDataSize, request + 4);
  int requestLength = FinishFrame(request, Command, static_cast<std::uint16_t>(FDataSize));
  // Start byte, command, two length bytes, status at 4 and check byte at 5.
  constexpr int kReplyLength = 6;
  if (!ExchangeWholeFrame(request, requestLength, reply, kReplyLength)) return 1;
  std::uint8_t status = reply[4];
  if (reply[0] == kStartByte && reply[1] == Command && status == 0) return 0;
  // Status 1 or 2 is named even when the start byte or command did not match. Any other non-zero
  // status, or a mismatch with status 0, gives code 3.
  ReportStatus(status == 1   ? kFlashFailure
               : status == 2 ? kPasswordRequired
                             : kTransferCode3,
               clRed);
  return 1;
}

int TReadData::ForEachChunk(bool writing, const ChunkExchange& exchange) {
  ResetProgress();
  // One PreRead per image transfer, not per chunk.
  if (!PreRead()) return 1;
  std::uint32_t offset = 0;
  do {
    // The area is checked inside the loop, so an invalid area fails after PreRead but before any
    // chunk is sent.
    const AreaCommands* commands = CommandsOfArea(FArea);
    if (!commands) {
      ReportStatus(kBadFlashArea, clRed);
      return 1;
    }
    // For example, 600 bytes go as 256, 256 and 88, with progress at 256, 512 and 600. With
    // FDataSize 0, the do-while still makes one exchange of count 0.
    const std::uint32_t count = std::min(kChunkSize, FDataSize - offset);
    if (exchange(writing ? commands->write : commands->read, offset, count) != 0) return 1;
    offset += count;
    ShowProgress(offset);
  } while (offset < FDataSize);
  return 0;
}

int TReadData::WriteImage(const std::uint8_t* Image) {
  std::uint8_t request[kFrameBufferSize];
  std::uint8_t reply[kFrameBufferSize];
  return ForEachChunk(true, [&](std::uint8_t command, std::uint32_t offset, std::uint32_t count) {
    const std::uint32_t address = FBaseAddress + offset;
    PutU32(request + 4, address);
    // Payload: 4-byte address, 2-byte count, then the data, hence count + 6.
    PutU16(request + 8, count);
    std::copy_n(Image + offset, count, request + 10);
    const int requestLength = FinishFrame(request, command, static_cast<std::uint16_t>(count + 6));
    if (!ExchangeWholeFrame(request, requestLength, reply, kImageWriteReplyLength)) return 1;
    const std::uint8_t status = reply[10];
    // The reply must echo the command, address and count with status 0. Status 1 is reported as a
    // flash failure even if the echo was wrong.
    const bool acknowledged = reply[0] == kStartByte && reply[1] == command &&
                              GetU32(reply + 4) == address && GetU16(reply + 8) == count &&
                              status == 0;
    if (!acknowledged) {
      ReportStatus(status == 1 ? kFlashFailure : kTransferCode3, clRed);
      return 1;
    }
    return 0;
  });
}

int TReadData::ReadImage(std::uint8_t* Destination) {
  std::uint8_t request[kFrameBufferSize];
  std::uint8_t reply[kFrameBufferSize];
  return ForEachChunk(false, [&](std::uint8_t command, std::uint32_t offset, std::uint32_t count) {
    const std::uint32_t address = FBaseAddress + offset;
    PutU32(request + 4, address);
    PutU16(request + 8, count);
    // The payload is 8 bytes (address, count and two zero bytes), so every read request is 13
    // bytes long.
    request[10] = 0;
    request[11] = 0;
    const int requestLength = FinishFrame(request, command, 8);
    const int replyLength = static_cast<int>(count) + kImageReadOverhead;
    const int received = Transact(request, requestLength, reply, replyLength);
    if (received < 0) return 1;
    // Unlike ExchangeWholeFrame, this reports any short reply, empty or not, as code 1.
    if (received != replyLength) {
      ReportStatus(kTransferCode1, clRed);
      return 1;
    }
    if (!ReplyCheckByteFits(reply, replyLength)) return 1;
    if (reply[0] != kStartByte || reply[1] != command || GetU32(reply + 4) != address ||
        GetU16(reply + 8) != count) {
      ReportStatus(kTransferCode3, clRed);
      return 1;
    }
    // Data starts after the 10 header bytes of start, command, length, address and count.
    std::copy_n(reply + 10, count, Destination + offset);
    return 0;
  });
}
