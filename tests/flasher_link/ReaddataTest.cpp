// The link worker against the simulated controller: the bytes on the wire, the failure
// texts with the retry rule, and the operations.
#include <QProgressBar>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "LinkFixture.h"
#include "OtherProcess.h"

namespace {

// The hex log line of the opening request that each run sends before its commands.
const char kBinaryLine[] = "42 49 4E 41 52 59 0D";
constexpr TColor kBlue = RGBColor(0, 0, 255);
constexpr TColor kRed = RGBColor(255, 0, 0);

// A request as it must appear on the wire.
std::string Frame(int command, const std::vector<unsigned char>& payload) {
  // The frame is header 05, the command, the little-endian payload length, the payload and a check
  // byte. The check byte is 0x100 minus the XOR of every byte after the 05, kept to 8 bits.
  // Command 0x11 with no payload gives 05 11 00 00 and check 0x100 - 0x11 = 0xEF.
  std::vector<unsigned char> frame = {0x05, static_cast<unsigned char>(command),
                                      static_cast<unsigned char>(payload.size() & 0xFF),
                                      static_cast<unsigned char>(payload.size() >> 8)};
  frame.insert(frame.end(), payload.begin(), payload.end());
  unsigned char sum = 0;
  for (std::size_t i = 1; i < frame.size(); ++i) sum ^= frame[i];
  frame.push_back(static_cast<unsigned char>(0x100 - sum));
  return HexLine(frame);
}

// A little-endian 32-bit address, then a 16-bit count. Address 0x1100 with count 44 gives 00 11 00
// 00 2C 00.
std::vector<unsigned char> Chunk(std::uint32_t address, std::uint16_t count) {
  return {static_cast<unsigned char>(address),       static_cast<unsigned char>(address >> 8),
          static_cast<unsigned char>(address >> 16), static_cast<unsigned char>(address >> 24),
          static_cast<unsigned char>(count),         static_cast<unsigned char>(count >> 8)};
}

std::string WriteFrame(int command, std::uint32_t address, const std::vector<std::uint8_t>& image,
                       std::size_t offset, std::uint16_t count) {
  std::vector<unsigned char> payload = Chunk(address, count);
  payload.insert(payload.end(), image.begin() + offset, image.begin() + offset + count);
  return Frame(command, payload);
}

std::string ReadFrame(int command, std::uint32_t address, std::uint16_t count) {
  std::vector<unsigned char> payload = Chunk(address, count);
  // A read request carries the address and count plus two zero bytes.
  payload.insert(payload.end(), {0, 0});
  return Frame(command, payload);
}

using WireTest = LinkFixture;

TEST_F(WireTest, Command17GoesOutAsFiveBytesAfterBinary) {
  StartSim({});
  // Operation 9 sends command 17 (0x11) with no payload, after the opening request.
  EXPECT_EQ(RunCommand(9, nullptr, 0), 0u);
  EXPECT_EQ(sim->LogLines(), (std::vector<std::string>{kBinaryLine, "05 11 00 00 EF"}));
  EXPECT_EQ(Status(), "Данные переданы");
  EXPECT_EQ(StatusColour(), kBlue);
}

TEST_F(WireTest, ImageOf300BytesGoesInChunksOf256And44) {
  StartSim(kQuickStart);
  std::vector<std::uint8_t> image = TestImage(300);
  // 300 bytes at 0x1000 split into 256 at 0x1000 and 44 at 0x1000 + 256 = 0x1100. Every write goes
  // out before the first read-back.
  EXPECT_EQ(RunImage(1, 3, image.data(), 300, 0x1000), 0u);
  EXPECT_EQ(sim->LogLines(), (std::vector<std::string>{
                                 kBinaryLine,
                                 WriteFrame(3, 0x1000, image, 0, 256),
                                 WriteFrame(3, 0x1100, image, 256, 44),
                                 ReadFrame(4, 0x1000, 256),
                                 ReadFrame(4, 0x1100, 44),
                             }));
  // Write 0, 256, 300; read-back from 0 again to 300.
  EXPECT_EQ(positions, (std::vector<int>{256, 300, 0, 256, 300}));
  EXPECT_EQ(progress->Max(), 300);
  EXPECT_EQ(Status(), "Программирование завершено успешно");
  EXPECT_EQ(StatusColour(), kBlue);
}

TEST_F(WireTest, EmptyImageIsOneChunkOfCountZero) {
  StartSim(kQuickStart);
  // Even a zero-size image sends one write and one read-back, each with count 0.
  EXPECT_EQ(RunImage(1, 3, nullptr, 0), 0u);
  EXPECT_EQ(sim->LogLines(),
            (std::vector<std::string>{kBinaryLine, Frame(3, Chunk(0, 0)), ReadFrame(4, 0, 0)}));
  EXPECT_EQ(Status(), "Программирование завершено успешно");
}

TEST_F(WireTest, EachFlashAreaUsesItsCommandPair) {
  StartSim(kQuickStart);
  // Row area - 1 holds that area's write and read-back commands. With 10 bytes, each is sent once
  // per run, and since no two pairs share a code, counts do not build up over the loop.
  const int commands[][2] = {{6, 7}, {1, 2}, {3, 4}, {8, 9}, {18, 19}, {10, 11}};
  std::vector<std::uint8_t> image = TestImage(10);
  for (int area = 1; area <= 6; ++area) {
    SCOPED_TRACE(area);
    ASSERT_EQ(RunImage(1, area, image.data(), 10), 0u);
    EXPECT_EQ(Frames(commands[area - 1][0]).size(), 1u);
    EXPECT_EQ(Frames(commands[area - 1][1]).size(), 1u);
  }
}

TEST_F(WireTest, StatusTextsAreShownInOrderAndColour) {
  StartSim(kQuickStart);
  std::vector<std::uint8_t> image = TestImage(20);
  ASSERT_EQ(RunImage(1, 3, image.data(), 20), 0u);
  // Intermediate states are black and the success text is blue. A repaint of an unchanged state is
  // not recorded.
  EXPECT_EQ(recorder->shown, (std::vector<std::pair<std::string, TColor>>{
                                 {"Идентификация...", clBlack},
                                 {"Передача данных в память контроллера...", clBlack},
                                 {"Чтение данных из памяти контроллера...", clBlack},
                                 {"Программирование завершено успешно", kBlue},
                             }));
}

TEST_F(WireTest, ExtraBytesAfterBinaryAreDroppedByTheBufferClear) {
  // The reply has four bytes instead of one; the extra three must not disturb the identity
  // request's answer.
  StartSim({"--binary-reply", "06 07 08 09"});
  std::uint8_t identity[88] = {};
  EXPECT_EQ(RunCommand(3, identity, 88), 0u);
  EXPECT_EQ(Frames(5).size(), 1u);
}

// One failing exchange: the faults given to the simulator, the operation, the text shown,
// and how often the failing request went out.
struct FailureCase {
  const char* name;
  std::vector<std::string> faults;
  int operation;
  const char* text;
  int command;
  std::size_t requests;
};

// Makes parameter dumps show the case name instead of raw bytes.
void PrintTo(const FailureCase& failure, std::ostream* out) {
  *out << failure.name;
}

class FailureTest : public LinkFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, ShowsItsTextInRedAfterItsAttempts) {
  const FailureCase& c = GetParam();
  std::vector<std::string> options = kQuickStart;
  // Each fault becomes its own --fault option, placed after kQuickStart's options.
  for (const std::string& fault : c.faults) options.insert(options.end(), {"--fault", fault});
  StartSim(options);

  std::vector<std::uint8_t> identity(88, 0xAA);
  std::vector<std::uint8_t> image = TestImage(300);
  unsigned code = 0;
  // Operation 3 reads the 88-byte identity with command 5, and operation 9 sends command 17. Any
  // other operation runs on area 3, whose pair is commands 3 and 4.
  if (c.operation == 3) {
    code = RunCommand(3, identity.data(), 88);
    EXPECT_EQ(identity, std::vector<std::uint8_t>(88, 0xAA)) << "a failed read changed the buffer";
  } else if (c.operation == 9) {
    code = RunCommand(9, nullptr, 0);
  } else {
    code = RunImage(c.operation, 3, image.data(), 300);
  }
  EXPECT_EQ(code, 1u);
  EXPECT_EQ(Status(), c.text);
  EXPECT_EQ(StatusColour(), kRed);
  EXPECT_EQ(Frames(c.command).size(), c.requests);
  if (c.command == 3) {
    EXPECT_TRUE(Frames(4).empty()) << "read back after a failed write";
  }
}

const char kNoAnswer[] = "Нет ответа от устройства";
const char kNoCorrectAnswer[] = "Нет корректного ответа от устройства";
const char kCode1[] = "Ошибка передачи данных, код 1";
const char kCode2[] = "Ошибка передачи данных, код 2";
const char kCode3[] = "Ошибка передачи данных, код 3";
const char kFlash[] = "Внутренняя ошибка взаимодействия с FLASH памятью";
const char kPassword[] =
    "Взаимодействие запрещено без указания пароля, команды чтения/записи и ряд управляющих "
    "команд не могут быть выполнены";

// The cases show these rules. A missing or short read-back answer gives code 1 instead of the
// no-answer texts. Status 2 gives the password text for a command but code 3 for an image write.
// With both a status and a wrong echo, the status text wins. A corrupted read-back sends both of
// its chunk requests. Test names come from each case's name, so names must stay unique
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Link, FailureTest,
    ::testing::Values(
        // Only a short or missing reply is asked for three times.
        FailureCase{"ReadNoAnswer", {"silent@5"}, 3, kNoAnswer, 5, 3},
        FailureCase{"ReadShort", {"short@5"}, 3, kNoCorrectAnswer, 5, 3},
        FailureCase{"ReadCheckByte", {"check@5"}, 3, kCode2, 5, 1},
        FailureCase{"ReadEcho", {"echo@5"}, 3, kCode3, 5, 1},
        FailureCase{"WriteCommandNoAnswer", {"silent@17"}, 9, kNoAnswer, 17, 3},
        FailureCase{"WriteCommandShort", {"short@17"}, 9, kNoCorrectAnswer, 17, 3},
        FailureCase{"WriteCommandCheckByte", {"check@17"}, 9, kCode2, 17, 1},
        FailureCase{"WriteCommandEcho", {"echo@17"}, 9, kCode3, 17, 1},
        FailureCase{"WriteCommandStatus1", {"status=1@17"}, 9, kFlash, 17, 1},
        FailureCase{"WriteCommandStatus2", {"status=2@17"}, 9, kPassword, 17, 1},
        FailureCase{"WriteCommandStatus3", {"status=3@17"}, 9, kCode3, 17, 1},
        FailureCase{"WriteCommandStatus1WrongEcho", {"status=1@17", "echo@17"}, 9, kFlash, 17, 1},
        FailureCase{"ImageWriteNoAnswer", {"silent@3"}, 1, kNoAnswer, 3, 3},
        FailureCase{"ImageWriteShort", {"short@3"}, 1, kNoCorrectAnswer, 3, 3},
        FailureCase{"ImageWriteCheckByte", {"check@3"}, 1, kCode2, 3, 1},
        FailureCase{"ImageWriteEcho", {"echo@3"}, 1, kCode3, 3, 1},
        FailureCase{"ImageWriteAddress", {"address@3"}, 1, kCode3, 3, 1},
        FailureCase{"ImageWriteCount", {"count@3"}, 1, kCode3, 3, 1},
        FailureCase{"ImageWriteStatus1", {"status=1@3"}, 1, kFlash, 3, 1},
        FailureCase{"ImageWriteStatus2", {"status=2@3"}, 1, kCode3, 3, 1},
        FailureCase{"ReadBackNoAnswer", {"silent@4"}, 1, kCode1, 4, 3},
        FailureCase{"ReadBackShort", {"short@4"}, 1, kCode1, 4, 3},
        FailureCase{"ReadBackCheckByte", {"check@4"}, 1, kCode2, 4, 1},
        FailureCase{"ReadBackEcho", {"echo@4"}, 1, kCode3, 4, 1},
        FailureCase{"ReadBackAddress", {"address@4"}, 1, kCode3, 4, 1},
        FailureCase{"ReadBackCount", {"count@4"}, 1, kCode3, 4, 1},
        FailureCase{
            "ReadBackMismatch", {"corrupt@4"}, 1, "Ошибка, найдены несоответствия в данных", 4, 2}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

using OperationTest = LinkFixture;

TEST_F(OperationTest, IdentityFillsTheBufferUnchanged) {
  std::vector<std::uint8_t> record = TestImage(88);
  // The simulator answers the identity request with this 88-byte file.
  std::string file = ::testing::TempDir() + "identity.bin";
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_TRUE(out);
  std::fwrite(record.data(), 1, record.size(), out);
  std::fclose(out);
  StartSim({"--identity-file", file});

  std::vector<std::uint8_t> identity(88, 0);
  EXPECT_EQ(RunCommand(3, identity.data(), 88), 0u);
  EXPECT_EQ(identity, record);
  EXPECT_EQ(Status(), "Версия устройства считана");
  EXPECT_EQ(StatusColour(), kBlue);
  std::remove(file.c_str());
}

TEST_F(OperationTest, ARetryThatGetsTheWholeReplySucceeds) {
  // Two short replies come first, then a whole one, so the third request succeeds within the retry
  // limit.
  StartSim({"--fault", "short@5*2"});
  std::vector<std::uint8_t> identity(88, 0);
  EXPECT_EQ(RunCommand(3, identity.data(), 88), 0u);
  EXPECT_EQ(Frames(5).size(), 3u);
}

TEST_F(OperationTest, AnyLengthFieldInACommandReplyIsAccepted) {
  StartSim({"--fault", "length@17"});
  EXPECT_EQ(RunCommand(9, nullptr, 0), 0u);
}

TEST_F(OperationTest, ReadOperationsCopyAndCompare) {
  StartSim(kQuickStart);
  std::vector<std::uint8_t> image = TestImage(600);
  // 600 bytes at 0x400 in area 2 form chunks of 256, 256 and 88.
  ASSERT_EQ(RunImage(1, 2, image.data(), 600, 0x400), 0u);

  std::vector<std::uint8_t> copy(600, 0);
  // Operation 0 reads the area back into the buffer. Operation 2 compares the area with the buffer
  // and returns 1 on any difference.
  EXPECT_EQ(RunImage(0, 2, copy.data(), 600, 0x400), 0u);
  EXPECT_EQ(copy, image);
  EXPECT_EQ(Status(), "Данные считаны успешно");

  EXPECT_EQ(RunImage(2, 2, image.data(), 600, 0x400), 0u);
  EXPECT_EQ(Status(), "Данные в памяти контроллера аналогичны текущим");
  // Flipping the lowest bit of the last byte, in the third chunk, makes the compare fail.
  image[599] ^= 1;
  EXPECT_EQ(RunImage(2, 2, image.data(), 600, 0x400), 1u);
  EXPECT_EQ(Status(), "Данные в памяти контроллера отличаются от текущих");
  EXPECT_EQ(StatusColour(), kRed);
}

TEST_F(OperationTest, AFailedReadBackLeavesTheBufferUnchanged) {
  // Area 2's pair is commands 1 and 2, so the fault hits the read-back request of operation 0.
  StartSim({"--fault", "check@2"});
  std::vector<std::uint8_t> buffer(300, 0xAA);
  EXPECT_EQ(RunImage(0, 2, buffer.data(), 300), 1u);
  EXPECT_EQ(buffer, std::vector<std::uint8_t>(300, 0xAA));
}

TEST_F(OperationTest, CommandWritesAreReadBack) {
  StartSim(kQuickStart);
  std::vector<std::uint8_t> data = TestImage(40);
  std::vector<std::uint8_t> readBack(40, 0);
  // Operations 5 and 4 write and then read back the same data, and so do 7 and 6. Operation 10
  // sends the data unchanged as the payload of command 20.
  EXPECT_EQ(RunCommand(5, data.data(), 40), 0u);
  EXPECT_EQ(Status(), "Данные переданы");
  EXPECT_EQ(RunCommand(4, readBack.data(), 40), 0u);
  EXPECT_EQ(Status(), "Данные считаны");
  EXPECT_EQ(readBack, data);
  EXPECT_EQ(RunCommand(7, data.data(), 40), 0u);
  EXPECT_EQ(RunCommand(6, readBack.data(), 40), 0u);
  EXPECT_EQ(readBack, data);
  EXPECT_EQ(RunCommand(10, data.data(), 40), 0u);
  EXPECT_EQ(Frames(20), (std::vector<std::string>{Frame(20, data)}));
}

TEST_F(OperationTest, OversizedCommandPayloadIsRefusedWithoutSending) {
  StartSim(kQuickStart);
  std::vector<std::uint8_t> data(296, 0x11);
  // 296 bytes are refused: both operations fail before commands 13 and 12 go out, and the buffer
  // is left as it was.
  EXPECT_EQ(RunCommand(5, data.data(), 296), 1u);
  EXPECT_EQ(RunCommand(4, data.data(), 296), 1u);
  EXPECT_EQ(Status(), "Ошибка передачи данных, код 3");
  EXPECT_TRUE(Frames(13).empty());
  EXPECT_TRUE(Frames(12).empty());
  EXPECT_EQ(data, std::vector<std::uint8_t>(296, 0x11));
}

TEST_F(OperationTest, WrongFlashAreaSendsNothing) {
  StartSim(kQuickStart);
  std::vector<std::uint8_t> image = TestImage(300);
  // Areas outside 1 to 6 are refused after the opening request, so the opening line is all the log
  // may hold.
  for (int area : {0, 7, -1}) {
    SCOPED_TRACE(area);
    EXPECT_EQ(RunImage(1, area, image.data(), 300), 1u);
    EXPECT_EQ(Status(), "Ошибка идентификатора области FLASH памяти");
    EXPECT_EQ(StatusColour(), kRed);
  }
  for (const std::string& line : sim->LogLines()) EXPECT_EQ(line, kBinaryLine);
}

TEST_F(OperationTest, ImageOperationFromTheGenericConstructorFailsOnTheArea) {
  StartSim(kQuickStart);
  std::vector<std::uint8_t> image = TestImage(10);
  // The generic constructor takes no area, so an image operation through it fails on the area
  // check.
  EXPECT_EQ(RunCommand(1, image.data(), 10), 1u);
  EXPECT_EQ(Status(), "Ошибка идентификатора области FLASH памяти");
}

TEST_F(OperationTest, OperationOutsideTheTableShowsAndSendsNothing) {
  StartSim(kQuickStart);
  std::vector<std::uint8_t> data(4, 0);
  // Unknown operations end before they touch the status, the port or the line.
  for (int operation : {11, -1}) {
    SCOPED_TRACE(operation);
    EXPECT_EQ(RunCommand(operation, data.data(), 4), 1u);
    EXPECT_EQ(Status(), "idle");
    EXPECT_TRUE(recorder->shown.empty());
  }
  EXPECT_TRUE(sim->LogLines().empty());
  EXPECT_FALSE(port->Connected());
}

TEST_F(OperationTest, PortThatCannotBeOpened) {
  ::setenv("SERIALCOMM", "COM7=/nonexistent/tty", 1);
  std::vector<std::uint8_t> identity(88, 0);
  EXPECT_EQ(RunCommand(3, identity.data(), 88), 1u);
  EXPECT_EQ(Status(), "Невозможно открыть COM7");
  EXPECT_EQ(StatusColour(), kRed);
}

// A USB adapter that vanishes right after its open makes the after-open handler's DTR and RTS
// fail: the port is open then, but the open as a whole failed.
TEST_F(OperationTest, PortWhoseAfterOpenHandlerThrowsIsNotUsed) {
  StartSim(kQuickStart);
  // The handler throws after the port is open, so the worker must report the open as failed and
  // leave the port closed.
  port->OnAfterOpen = [](TObject*) { throw EComPort("DTR: Input/output error", EIO); };
  std::vector<std::uint8_t> identity(88, 0);
  EXPECT_EQ(RunCommand(3, identity.data(), 88), 1u);
  EXPECT_EQ(Status(), "Невозможно открыть COM7");
  EXPECT_EQ(StatusColour(), kRed);
  EXPECT_TRUE(sim->LogLines().empty());
  EXPECT_FALSE(port->Connected());
}

TEST_F(OperationTest, PortHeldByAnotherOwnerCannotBeOpened) {
  StartSim(kQuickStart);
  // A second TComPort in this process holds COM7, so the worker's open is refused and not even the
  // opening request is sent.
  TComPort other(nullptr);
  other.SetPort("COM7");
  other.Open();
  std::vector<std::uint8_t> identity(88, 0);
  EXPECT_EQ(RunCommand(3, identity.data(), 88), 1u);
  EXPECT_EQ(Status(), "Невозможно открыть COM7");
  EXPECT_TRUE(sim->LogLines().empty());
}

TEST_F(OperationTest, PortHeldOpenByAnotherProcessWithoutALockCannotBeOpened) {
  StartSim(kQuickStart);
  // The helper holds the simulator's device open without a lock file.
  OtherProcess terminalProgram(sim->Device());
  ASSERT_TRUE(terminalProgram.Ready());
  std::vector<std::uint8_t> identity(88, 0);
  EXPECT_EQ(RunCommand(3, identity.data(), 88), 1u);
  EXPECT_EQ(Status(), "Невозможно открыть COM7");
  EXPECT_EQ(StatusColour(), kRed);
  EXPECT_TRUE(sim->LogLines().empty());
}

TEST_F(OperationTest, TheSimulatorServesOneRunAfterAnother) {
  StartSim(kQuickStart);
  std::vector<std::uint8_t> identity(88, 0);
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(RunCommand(3, identity.data(), 88), 0u);  // each run hangs the line up at its end
  }
  EXPECT_EQ(Frames(5).size(), 3u);
}

TEST_F(OperationTest, LineDroppedDuringTheWriteIsAPortError) {
  StartSim({"--binary-reply", "06", "--fault", "drop=2"});
  std::vector<std::uint8_t> image = TestImage(1024);
  // 1024 bytes make four 256-byte chunks, so the position 512 means two were acknowledged before
  // the line dropped.
  EXPECT_EQ(RunImage(1, 3, image.data(), 1024), 1u);
  EXPECT_EQ(Status(), "Ошибка порта COM7");
  EXPECT_EQ(StatusColour(), kRed);
  EXPECT_EQ(progress->Position(), 512);  // the chunks acknowledged
  EXPECT_FALSE(port->Connected());
}

TEST_F(OperationTest, DeletingARunningWorkerWaitsForItsEnd) {
  StartSim(kQuickStart);
  std::uint8_t restart = 0;
  // The worker is deleted without WaitFor, so deleting it must wait for its end. Afterwards the
  // status is set and the port is closed.
  auto* worker = new TReadData(true, 8, &restart, 1, port, label);
  worker->SetPriority(tpNormal);
  worker->Resume();
  delete worker;
  EXPECT_EQ(Status(), "Перезагрузка устройства инициирована");
  // Operation 8 sends command 16 with its one byte. 10 XOR 01 XOR 00 XOR 00 = 0x11, so the check
  // byte is 0xEF.
  EXPECT_EQ(Frames(16), (std::vector<std::string>{"05 10 01 00 00 EF"}));
  EXPECT_FALSE(port->Connected());
}

}  // namespace
