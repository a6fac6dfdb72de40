// The image file reader: check byte, layouts, result codes and what a load leaves behind.
#include <sys/stat.h>

#include <cstring>
#include <functional>

#include "Firmwarefile.h"
#include "WindowFixture.h"

using testsupport::FirmwareImage;

namespace {

// The CRC runs over strlen bytes from a start value of 0, so an empty string gives back 0.
BYTE Crc(const char* text) {
  return FileCrc8(reinterpret_cast<const BYTE*>(text), 0, static_cast<DWORD>(std::strlen(text)));
}

TEST(FileCrc8Test, MatchesTheCheckValues) {
  EXPECT_EQ(Crc("123456789"), 0xA2);
  EXPECT_EQ(Crc("abc"), 0xA9);
  EXPECT_EQ(Crc(""), 0x00);
}

// Feeding the CRC of "1234" as the start value for "56789" gives the CRC of the whole string, so
// the function can be run over a file in pieces.
TEST(FileCrc8Test, ContinuesFromTheStartValue) {
  const BYTE* digits = reinterpret_cast<const BYTE*>("123456789");
  EXPECT_EQ(FileCrc8(digits + 4, FileCrc8(digits, 0, 4), 5), 0xA2);
}

// Setting the format version to kFormat101 makes Encode include the two extra values. Their
// distinct non-zero values show whether they are read and covered by the check byte.
FirmwareImage Format101() {
  FirmwareImage file = testsupport::SimulatorImage(300);
  file.Header1.BLVer = testsupport::kFormat101;
  file.Extra32 = 0xDEADBEEF;
  file.Extra16 = 0x1234;
  return file;
}

// A 1.00 file whose CRC over the covered bytes comes out 0, so its check byte is 0.
FirmwareImage ZeroCrcFile() {
  // Only the last image byte is changed until RightCheckByte is 0. If none of the 256 values gives
  // 0, ADD_FAILURE marks the test and the last attempt is still returned.
  FirmwareImage file = testsupport::SimulatorImage(16);
  for (int last = 0; last < 256; ++last) {
    file.Image.back() = static_cast<std::uint8_t>(last);
    if (file.RightCheckByte() == 0) return file;
  }
  ADD_FAILURE() << "no last byte gives a CRC of 0";
  return file;
}

// A file that was made correct and then changed by `edit` without a new check byte.
FirmwareImage EditedAfterCheck(FirmwareImage file,
                               const std::function<void(FirmwareImage&)>& edit) {
  // The check byte is correct before the edit, so any failure comes from the edit alone.
  file.CheckByte = file.RightCheckByte();
  edit(file);
  return file;
}

// bytes is built only when its test runs, and name gives the test's name.
struct LoadCase {
  const char* name;
  std::function<testsupport::Bytes()> bytes;
  unsigned result;
};
// gtest prints a failing case by its name instead of dumping its members.
void PrintTo(const LoadCase& c, std::ostream* out) {
  *out << c.name;
}

// Used only with lengths shorter than the encoding here; a longer length would pad with zero
// bytes.
testsupport::Bytes Cut(const FirmwareImage& file, std::size_t length) {
  testsupport::Bytes bytes = file.Encode();
  bytes.resize(length);
  return bytes;
}

// Cases copy this 300-byte image before changing it, so each case starts from the same file.
const FirmwareImage kGood = testsupport::SimulatorImage(300);

// The cut lengths follow the Format100 layout these cases rely on: a 24-byte tag, headers and a
// length field ending at offset 140, then the image and one check byte. A 300-byte image therefore
// makes 441 bytes, and an empty one makes 141. 0x80000 is the largest image accepted; one byte
// more is an unknown format.
const LoadCase kLoadCases[] = {
    {"Format100", [] { return kGood.Encode(); }, kLoadOk},
    {"Format101", [] { return Format101().Encode(); }, kLoadOk},
    {"EmptyImage", [] { return testsupport::SimulatorImage(0).Encode(); }, kLoadOk},
    {"LargestImage", [] { return testsupport::SimulatorImage(0x80000).Encode(); }, kLoadOk},
    {"ImageOneByteTooLarge", [] { return testsupport::SimulatorImage(0x80001).Encode(); },
     kLoadUnknownFormat},
    {"CrcZeroWithCheckByteZero", [] { return ZeroCrcFile().Encode(); }, kLoadOk},
    {"BytesAfterTheCheckByte",
     [] {
       FirmwareImage file = kGood;
       file.Trailing = {1, 2, 3};
       return file.Encode();
     },
     kLoadOk},
    {"Header1ChangedOutsideItsVersion",
     [] {
       // Loading still succeeds after these Header1 edits, so these fields do not affect the check
       // byte or the format check.
       return EditedAfterCheck(kGood,
                               [](FirmwareImage& f) {
                                 f.Header1.DeviceName = "OTHER";
                                 f.Header1.HardVer = 0x0909;
                                 f.Header1.ReservedFill = 0xFF;
                               })
           .Encode();
     },
     kLoadOk},
    {"TagChanged",
     [] {
       FirmwareImage file = kGood;
       // A changed tag is an unknown format, not a bad check byte. The tag is compared before the
       // check byte, and the lower-case case shows the comparison is case-sensitive.
       file.Tag[5] = 'X';
       return file.Encode();
     },
     kLoadUnknownFormat},
    {"TagInLowerCase",
     [] {
       FirmwareImage file = kGood;
       file.Tag = "[kovr_firmware_bin_file]";
       return file.Encode();
     },
     kLoadUnknownFormat},
    {"Header2Changed",
     [] {
       // Changes to Header2, to the Format101 values and to image bytes all give
       // kLoadBadCheckByte, so all three are covered by the check byte.
       return EditedAfterCheck(kGood, [](FirmwareImage& f) { f.Header2.SoftVer ^= 1; }).Encode();
     },
     kLoadBadCheckByte},
    {"Format101ValueChanged",
     [] {
       return EditedAfterCheck(Format101(), [](FirmwareImage& f) { f.Extra16 ^= 0x80; }).Encode();
     },
     kLoadBadCheckByte},
    {"ImageByteChanged",
     [] {
       return EditedAfterCheck(kGood, [](FirmwareImage& f) { f.Image[123] ^= 0x01; }).Encode();
     },
     kLoadBadCheckByte},
    {"WrongCheckByte",
     [] {
       FirmwareImage file = kGood;
       // The cast wraps 0xFF + 1 to 0, so the byte is always wrong.
       file.CheckByte = static_cast<std::uint8_t>(file.RightCheckByte() + 1);
       return file.Encode();
     },
     kLoadBadCheckByte},
    {"LengthFieldLongerThanTheFile",
     [] {
       FirmwareImage file = kGood;
       // A length one byte longer than the image leaves the file too short, which counts as an
       // unknown format.
       file.LengthField = 301;
       return file.Encode();
     },
     kLoadUnknownFormat},
    {"LengthFieldAboveTheBuffer",
     [] {
       FirmwareImage file = kGood;
       // This length is one more than the largest image length accepted, so it is refused even
       // though the file itself holds only 300 bytes.
       file.LengthField = 0x80001;
       return file.Encode();
     },
     kLoadUnknownFormat},
    {"UnsupportedFormatVersion",
     [] {
       FirmwareImage file = kGood;
       // The tag is still correct but the version is neither 1.00 nor 1.01.
       file.Header1.BLVer = 0x0102;
       return file.Encode();
     },
     kLoadUnsupportedVersion},
    {"EmptyFile", [] { return testsupport::Bytes(); }, kLoadUnknownFormat},
    {"ShorterThanTheTag", [] { return Cut(kGood, 23); }, kLoadUnknownFormat},
    {"OnlyTheTag", [] { return Cut(kGood, 24); }, kLoadUnknownFormat},
    {"EndsInHeader2", [] { return Cut(kGood, 100); }, kLoadUnknownFormat},
    {"EndsInFormat101Values", [] { return Cut(Format101(), 138); }, kLoadUnknownFormat},
    {"EndsInTheLength", [] { return Cut(kGood, 138); }, kLoadUnknownFormat},
    {"EndsInTheImage", [] { return Cut(kGood, 140 + 299); }, kLoadUnknownFormat},
    {"CheckByteMissing", [] { return Cut(kGood, 140 + 300); }, kLoadUnknownFormat},
};

class LoadFirmwareFileTest : public WindowFixture,
                             public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadFirmwareFileTest, GivesItsResult) {
  CreateWindow();
  // The case's bytes are built fresh for each run of this test.
  const testsupport::Bytes bytes = GetParam().bytes();
  const std::string path = (workDir / "image.bin").string();
  FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  // An empty case writes nothing and leaves a zero-length file.
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  EXPECT_EQ(Form1->LoadFirmwareFile(path.c_str()), GetParam().result);
}

// Case names become test name suffixes, such as GivesItsResult/TagChanged.
INSTANTIATE_TEST_SUITE_P(Files, LoadFirmwareFileTest, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

class LoadedImageTest : public WindowFixture {};

TEST_F(LoadedImageTest, KeepsHeadersLengthAndImage) {
  CreateWindow();
  FirmwareImage file = Format101();
  ASSERT_EQ(Form1->LoadFirmwareFile(WriteImage("a.bin", file).c_str()), kLoadOk);
  EXPECT_EQ(Form1->ImageLength, 300u);
  EXPECT_EQ(std::memcmp(Form1->ImageBuffer.get(), file.Image.data(), 300), 0);
  EXPECT_EQ(Form1->Header1.BLVer, testsupport::kFormat101);
  EXPECT_STREQ(Form1->Header2.DeviceName, "ZDU100");
  // Header2 keeps its own version 1.00 while Header1 carries 1.01.
  EXPECT_EQ(Form1->Header2.BLVer, 0x0100);
}

TEST_F(LoadedImageTest, EmptyImageLoadsWithLengthZero) {
  CreateWindow();
  const FirmwareImage file = testsupport::SimulatorImage(0);
  // 141 is the 140 bytes before the image plus the check byte.
  ASSERT_EQ(file.Encode().size(), 141u);
  ASSERT_EQ(Form1->LoadFirmwareFile(WriteImage("empty.bin", file).c_str()), kLoadOk);
  EXPECT_EQ(Form1->ImageLength, 0u);
}

TEST_F(LoadedImageTest, RefusesAnOversizeLengthBeforeReadingTheImage) {
  CreateWindow();
  // Filling the buffer with 0x5A makes any read of image bytes visible in byte 0.
  std::memset(Form1->ImageBuffer.get(), 0x5A, kImageBufferSize);
  FirmwareImage file = testsupport::SimulatorImage(0x80001);
  EXPECT_EQ(Form1->LoadFirmwareFile(WriteImage("big.bin", file).c_str()), kLoadUnknownFormat);
  EXPECT_EQ(Form1->ImageBuffer[0], 0x5A);  // not a byte of the image was read
}

TEST_F(LoadedImageTest, MissingAndReadOnlyFilesCannotBeOpened) {
  CreateWindow();
  EXPECT_EQ(Form1->LoadFirmwareFile((workDir / "missing.bin").string().c_str()), kLoadCannotOpen);
  const std::string path = WriteImage("readonly.bin", testsupport::SimulatorImage(10));
  // With mode 0444 the file exists but loading gives kLoadCannotOpen, the same result as a missing
  // file.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(Form1->LoadFirmwareFile(path.c_str()), kLoadCannotOpen);
}

}  // namespace
