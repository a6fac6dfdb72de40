/*
 * Tests the engineering-mode calls against modules kept in the vendor_sim folder. Each test gets
 * one Eng handle, connects it to a module chosen by COM number, and checks listing, deleting,
 * connecting, stopping, cancelling and cal-data backup and restore. The fixture's Connect fills a
 * fixed request and shares one stop word and one report. List walks EngFindFirst, EngFindName and
 * EngFindNext and closes the find handle. WaitingConnect runs a connect on its own thread and uses
 * a Flag to hold the test until the module is waiting, so a stop or a cancel hits a call in
 * progress.
 */
#include <cstring>
#include <thread>

#include "VendorTestSupport.h"

namespace vendor_test {
namespace {

class EngTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_EQ(EngGetHandle(&handle_), ENG_OK);
  }
  // Disconnect runs whatever the test left, since leaving an unconnected handle answers ENG_OK.
  void TearDown() override {
    EngDisconnect(handle_);
    SimTest::TearDown();
  }

  // timeoutMs 40000 is the value InjectedConnectFailureLeavesTheHandleUnconnected expects the
  // module to have received.
  EngConnectRequest Request(int comNumber) const {
    EngConnectRequest request{};
    request.comNumber = static_cast<std::uint32_t>(comNumber);
    request.chipCode = 254;
    request.clockCode = 1;
    request.timeoutMs = 40000;
    return request;
  }

  std::int32_t Connect(int comNumber) {
    const EngConnectRequest request = Request(comNumber);
    // stopWord_ stays tied to the connection, so setting it later ends that connection's paced
    // calls too (see EngStoppedCallTest).
    return EngConnect(handle_, &request, &stopWord_, &report_);
  }

  // Every name that a listing of root gives, or the code that ended it early.
  std::vector<std::string> List(const char* root, std::int32_t* result,
                                const char* pattern = "*.*") {
    std::vector<std::string> names;
    EngFindHandle find = 0;
    std::uint16_t status = 0;
    *result = EngFindFirst(handle_, root, pattern, 1, &find, &status);
    // ENG_WARNING_RETRIED from EngFindFirst still leaves a first entry to read; any other code
    // ends with an empty list.
    if (*result != ENG_OK && *result != ENG_WARNING_RETRIED) return names;
    // A do-while reads the entry EngFindFirst has already reached before the first EngFindNext.
    // The loop ends on any code other than ENG_OK, so a warning from EngFindNext also ends the
    // listing.
    do {
      char name[256];
      std::uint32_t size = 0;
      *result = EngFindName(find, name, sizeof name, &size);
      names.push_back(name);
    } while (EngFindNext(find) == ENG_OK);
    EXPECT_EQ(EngFindClose(&find), ENG_OK);
    // Close must also set the caller's find handle to 0.
    EXPECT_EQ(find, 0u);
    return names;
  }
  // A pattern that matches nothing must give an empty list with ENG_ERROR_NO_MORE_FILES, not some
  // other failure.
  std::vector<std::string> ListMatching(const char* root, const char* pattern) {
    std::int32_t result = ENG_OK;
    std::vector<std::string> names = List(root, &result, pattern);
    if (names.empty()) {
      EXPECT_EQ(result, ENG_ERROR_NO_MORE_FILES);
    }
    return names;
  }

  EngHandle handle_ = 0;
  std::int32_t stopWord_ = 0;
  EngConnectReport report_{};
};

TEST_F(EngTest, ListsTheModulesFilesByFullNameAndDeletesThem) {
  const auto module = Module(5);
  module.AddFile("Z:\\NV\\NV01", "nv");
  module.AddFile("Z:\\NV\\CAL\\nv02");
  module.AddFile("Z:\\user\\photo.jpg");
  // The version set in Module.ini comes back in the connect report.
  module.Set("Module", "SoftwareVersion", "W10.45");
  ASSERT_EQ(Connect(5), ENG_OK);
  EXPECT_STREQ(report_.softwareVersion, "W10.45");

  std::int32_t result = -1;
  // Full names come back in byte order, not in the order they were added: 'C' < 'N' puts CAL
  // before NV01, and 'N' < 'u' puts NV before user.
  EXPECT_EQ(List("Z:\\", &result),
            (std::vector<std::string>{"Z:\\NV\\CAL\\nv02", "Z:\\NV\\NV01", "Z:\\user\\photo.jpg"}));
  EXPECT_EQ(result, ENG_OK);

  std::uint16_t status = 1;
  EXPECT_EQ(EngDeleteFile(handle_, "Z:\\user\\photo.jpg", &status), ENG_OK);
  // A second delete of the same name finds nothing.
  EXPECT_EQ(EngDeleteFile(handle_, "Z:\\user\\photo.jpg", &status), ENG_ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(module.HasFile("Z:\\user\\photo.jpg"));
  EXPECT_TRUE(module.HasFile("Z:\\NV\\NV01"));
  // The sim records each delete for each module.
  EXPECT_EQ(vendor_sim::EngDeletedFiles(5), std::vector<std::string>{"Z:\\user\\photo.jpg"});
  EXPECT_EQ(EngDisconnect(handle_), ENG_OK);
  EXPECT_EQ(EngDeleteFile(handle_, "Z:\\NV\\NV01", &status), ENG_ERROR_NOT_CONNECTED);
}

TEST_F(EngTest, DeleteRefusesNamesOutsideTheModulesRoots) {
  const auto module = Module(5);
  module.AddFile("Z:\\keep");
  ASSERT_EQ(Connect(5), ENG_OK);
  std::uint16_t status = 0;
  // Each name is refused before anything is touched: ".." steps that climb out of the root, with
  // '\' or '/', another drive, the root itself, and a name with no drive.
  for (const char* name : {"Z:\\..\\Module.ini", "Z:\\NV\\..\\..\\Module.ini", "Z:\\a/../../x",
                           "D:\\keep", "Z:\\", "keep"}) {
    EXPECT_EQ(EngDeleteFile(handle_, name, &status), ENG_ERROR_INVALID_ARGUMENT) << name;
  }
  // Module.ini, the file the climbing names point at, must survive in the module's folder.
  EXPECT_TRUE(fs::exists(fs::path(module.Dir()) / "Module.ini"));
  EXPECT_TRUE(module.HasFile("Z:\\keep"));
}

// A name is never cut to fit: a cut one could name another file, and a delete of it would
// remove that one.
TEST_F(EngTest, NamesAndPathsCountBytesAndAreNeverCut) {
  const auto module = Module(5);
  // 3 + 126 + 1 + 125 = 255 bytes; over has one more 'p', giving 256.
  const std::string fits = "Z:\\" + std::string(126, 'f') + "\\" + std::string(125, 'g');
  const std::string over = "Z:\\" + std::string(126, 'o') + "\\" + std::string(126, 'p');
  ASSERT_EQ(fits.size(), 255u);
  ASSERT_EQ(over.size(), 256u);
  module.AddFile(fits);
  module.AddFile(over);
  ASSERT_EQ(Connect(5), ENG_OK);
  EngFindHandle find = 0;
  std::uint16_t status = 0;
  // fits is listed first because 'f' < 'o'.
  ASSERT_EQ(EngFindFirst(handle_, "Z:\\", "*.*", 1, &find, &status), ENG_OK);
  char name[256];
  std::uint32_t size = 0;
  ASSERT_EQ(EngFindName(find, name, sizeof name, &size), ENG_OK);
  EXPECT_EQ(name, fits);
  ASSERT_EQ(EngFindNext(find), ENG_OK);
  // Filling the buffer with 'z' shows that a refusal writes an empty string, not old bytes or a
  // cut name.
  std::memset(name, 'z', sizeof name);
  EXPECT_EQ(EngFindName(find, name, sizeof name, &size), ENG_ERROR_TEXT_TOO_LONG);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(EngFindClose(&find), ENG_OK);

  // The too-long file is refused and stays in place, while the 255-byte one can be deleted.
  EXPECT_EQ(EngDeleteFile(handle_, over.c_str(), &status), ENG_ERROR_TEXT_TOO_LONG);
  EXPECT_TRUE(module.HasFile(over));
  EXPECT_EQ(EngDeleteFile(handle_, fits.c_str(), &status), ENG_OK);
  // root_ plus a separator plus 'c's is exactly 256 bytes; the call must refuse it without
  // creating the folder.
  const std::string folder = (root_ / std::string(256 - root_.string().size() - 1, 'c')).string();
  ASSERT_EQ(folder.size(), 256u);
  EXPECT_EQ(EngCalDataFolder(handle_, folder.c_str()), ENG_ERROR_TEXT_TOO_LONG);
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(EngTest, ModuleWithoutZListsFromC) {
  const auto module = Module(6);
  module.RemoveRoot("Z:\\");
  module.AddFile("C:\\NV00");
  ASSERT_EQ(Connect(6), ENG_OK);
  std::int32_t result = -1;
  EXPECT_TRUE(List("Z:\\", &result).empty());
  // Without a Z: root, listing Z: answers ENG_ERROR_NO_SUCH_DRIVE.
  EXPECT_EQ(result, ENG_ERROR_NO_SUCH_DRIVE);
  // NoRootResult in Module.ini replaces that answer, and it takes effect without a reconnect; the
  // test expects 20 back as ENG_ERROR_PATH_NOT_FOUND.
  module.Set("Module", "NoRootResult", "20");
  List("Z:\\", &result);
  EXPECT_EQ(result, ENG_ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(List("C:\\", &result), std::vector<std::string>{"C:\\NV00"});
}

TEST_F(EngTest, WarningCodesStillDoTheWorkOtherCodesDoNothing) {
  const auto module = Module(5);
  module.AddFile("Z:\\a");
  module.AddFile("Z:\\b");
  // SetResult forces answers: EngFindNext gets 79, the two deletes get 79 and then 5, and the
  // disconnect gets 77. The test expects 79 and 77 to come back as warnings that still did the
  // work.
  module.SetResult("EngFindNext", "79");
  module.SetResult("EngDeleteFile", "79,5");
  module.SetResult("EngDisconnect", "77");
  ASSERT_EQ(Connect(5), ENG_OK);

  EngFindHandle find = 0;
  std::uint16_t status = 0;
  ASSERT_EQ(EngFindFirst(handle_, "Z:\\", "*.*", 1, &find, &status), ENG_OK);
  EXPECT_EQ(EngFindNext(find), ENG_WARNING_RETRIED) << "a further file, answered with 79";
  EXPECT_EQ(EngFindNext(find), ENG_ERROR_NO_MORE_FILES) << "the end is still the end";
  EXPECT_EQ(EngFindClose(&find), ENG_OK);

  EXPECT_EQ(EngDeleteFile(handle_, "Z:\\a", &status), ENG_WARNING_RETRIED);
  EXPECT_FALSE(module.HasFile("Z:\\a"));
  // The second forced answer, 5, comes back as it is, and the file is left.
  EXPECT_EQ(EngDeleteFile(handle_, "Z:\\b", &status), 5);
  EXPECT_TRUE(module.HasFile("Z:\\b"));
  EXPECT_EQ(EngDisconnect(handle_), ENG_WARNING_PARTIAL);
  EXPECT_EQ(Connect(5), ENG_OK) << "a disconnect answering 77 has left the module";
}

TEST_F(EngTest, InjectedConnectFailureLeavesTheHandleUnconnected) {
  const auto module = Module(5);
  // These are the answers for two EngConnect calls in turn: the first gets 9, expected as
  // ENG_ERROR_TIMEOUT, and the second gets 0 and is expected to connect.
  module.SetResult("EngConnect", "9,0");
  EXPECT_EQ(Connect(5), ENG_ERROR_TIMEOUT);
  std::uint16_t status = 0;
  EXPECT_EQ(EngDeleteFile(handle_, "Z:\\a", &status), ENG_ERROR_NOT_CONNECTED);
  EXPECT_EQ(EngDisconnect(handle_), ENG_OK) << "leaving an unconnected handle is no error";
  EXPECT_EQ(Connect(5), ENG_OK);
  EngConnectRequest seen{};
  // The sim keeps the last request each module received.
  ASSERT_TRUE(vendor_sim::EngLastConnectRequest(5, &seen));
  EXPECT_EQ(seen.timeoutMs, 40000u);
}

TEST_F(EngTest, ConnectFailsWithoutAModuleAndWhileAnotherHandleHoldsIt) {
  // No Module(8) exists yet; creating it is what makes the connect succeed.
  EXPECT_EQ(Connect(8), ENG_ERROR_NO_MODULE);
  Module(8);
  ASSERT_EQ(Connect(8), ENG_OK);
  EngHandle other = 0;
  ASSERT_EQ(EngGetHandle(&other), ENG_OK);
  EXPECT_NE(other, handle_);
  const EngConnectRequest request = Request(8);
  EngConnectReport report{};
  // A second handle is refused while the first holds module 8.
  EXPECT_EQ(EngConnect(other, &request, &stopWord_, &report), ENG_ERROR_PORT_IN_USE);
}

struct PatternCase {
  const char* pattern;
  std::vector<std::string> found;
};

TEST_F(EngTest, FindPatternsMatchOwnNamesWithStarsAndQuestionMarks) {
  const auto module = Module(5);
  for (const char* name :
       {"Z:\\NV\\NV01", "Z:\\NV\\nv02.dat", "Z:\\user\\photo.jpg", "Z:\\user\\a.b.c"})
    module.AddFile(name);
  ASSERT_EQ(Connect(5), ENG_OK);
  // Patterns match the file's own name, not its folder, and ignore case: "*.JPG" finds photo.jpg.
  // "*.*" and "*" both match the dotless NV01. "photo.jp" must match the whole name. "?" needs a
  // one-character name, so it finds none.
  const PatternCase cases[] = {
      {"*.*", {"Z:\\NV\\NV01", "Z:\\NV\\nv02.dat", "Z:\\user\\a.b.c", "Z:\\user\\photo.jpg"}},
      {"*", {"Z:\\NV\\NV01", "Z:\\NV\\nv02.dat", "Z:\\user\\a.b.c", "Z:\\user\\photo.jpg"}},
      {"nv*", {"Z:\\NV\\NV01", "Z:\\NV\\nv02.dat"}},
      {"NV0?", {"Z:\\NV\\NV01"}},
      {"*.JPG", {"Z:\\user\\photo.jpg"}},
      {"*.c", {"Z:\\user\\a.b.c"}},
      {"?.*.?", {"Z:\\user\\a.b.c"}},
      {"*o*o*.jpg", {"Z:\\user\\photo.jpg"}},
      {"photo.jp", {}},
      {"?", {}},
  };
  for (const PatternCase& c : cases) {
    // SCOPED_TRACE tags each failure with the pattern that caused it.
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(ListMatching("Z:\\", c.pattern), c.found);
  }
}

// A matcher that tried every split of the name among the stars would take minutes here.
TEST_F(EngTest, ManyStarsAgainstALongNameFinishAtOnce) {
  const auto module = Module(5);
  // With 40 'a's, the 'b' pattern matches only the second file, and the 'c' pattern matches
  // neither.
  module.AddFile("Z:\\" + std::string(40, 'a'));
  module.AddFile("Z:\\" + std::string(40, 'a') + "b");
  ASSERT_EQ(Connect(5), ENG_OK);
  EXPECT_EQ(ListMatching("Z:\\", "*a*a*a*a*a*a*a*a*b"),
            std::vector<std::string>{"Z:\\" + std::string(40, 'a') + "b"});
  EXPECT_EQ(ListMatching("Z:\\", "*a*a*a*a*a*a*a*a*a*a*c"), std::vector<std::string>{});
}

struct NumberCase {
  const char* text;
  std::int32_t chipCode;
};

TEST_F(EngTest, ModuleNumbersAreDecimalOrHexadecimalNeverOctal) {
  const auto module = Module(5);
  // Leading zeros stay decimal ("0300" is 300), 0x or 0X reads hex, and a sign and surrounding
  // spaces are allowed. Any text that is not one whole number gives 7, so "12a" is not read as 12.
  const NumberCase cases[] = {{"0300", 300}, {"300", 300}, {"0x12C", 300}, {"0X12c", 300},
                              {"-12", -12},  {"+12", 12},  {" 12 ", 12},   {"0", 0},
                              {"0x", 7},     {"12a", 7},   {"0x0x1", 7},   {"0x-1", 7},
                              {"- 1", 7},    {"", 7}};
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.text);
    module.Set("Module", "ChipCode", c.text);
    // The connect report shows the new ChipCode text, and the disconnect frees the handle for the
    // next pass.
    ASSERT_EQ(Connect(5), ENG_OK);
    EXPECT_EQ(report_.chipCode, c.chipCode);
    EXPECT_EQ(EngDisconnect(handle_), ENG_OK);
  }
}

TEST_F(EngTest, QueryFindsTheModulesFunctions) {
  // Functions is a comma list with spaces. Module 6 gets none, so the same name is unsupported
  // there.
  Module(5).Set("Module", "Functions", "ENG_MISC_QueryImeiSlot, ENG_OTHER");
  Module(6);
  ASSERT_EQ(Connect(5), ENG_OK);
  EXPECT_EQ(EngQueryFunction(handle_, 500, "ENG_MISC_QueryImeiSlot"), ENG_OK);
  EXPECT_EQ(EngQueryFunction(handle_, 500, "ENG_MISC_Missing"), ENG_ERROR_NOT_SUPPORTED);
  ASSERT_EQ(EngDisconnect(handle_), ENG_OK);
  ASSERT_EQ(Connect(6), ENG_OK);
  EXPECT_EQ(EngQueryFunction(handle_, 500, "ENG_MISC_QueryImeiSlot"), ENG_ERROR_NOT_SUPPORTED);
}

// A connect that waits for a module that takes for ever to answer, on its own thread.
class WaitingConnect {
 public:
  WaitingConnect(EngHandle handle, int comNumber) {
    request_.comNumber = static_cast<std::uint32_t>(comNumber);
    request_.timeoutMs = 0;
    // The lambda captures nothing, so it reaches the Flag through connectContext; stage 1 marks
    // the point at which the tests treat the connect as waiting.
    request_.onConnect = [](std::uint32_t stage, std::uint32_t, void* context) {
      if (stage == 1) static_cast<Flag*>(context)->Set();
      return 0;
    };
    request_.connectContext = &waiting_;
    // The thread starts last, after every field of request_ is set, because EngConnect reads them
    // from the thread.
    thread_ = std::thread(
        [this, handle] { result_ = EngConnect(handle, &request_, &stopWord_, &report_); });
  }
  ~WaitingConnect() {
    // The join keeps the thread from outliving request_, stopWord_ and report_, which it uses; a
    // joinable std::thread would also terminate the program when destroyed.
    if (thread_.joinable()) thread_.join();
  }
  // Returns false only if the connect never reached stage 1 within 60 seconds.
  bool Waiting() { return waiting_.Wait(); }
  // A release store, because the connect's thread reads the word while it waits.
  void Stop() { __atomic_store_n(&stopWord_, 9876, __ATOMIC_RELEASE); }
  std::int32_t Result() {
    // Joining first makes the thread's write to result_ visible here.
    thread_.join();
    return result_;
  }

 private:
  EngConnectRequest request_{};
  EngConnectReport report_{};
  std::int32_t stopWord_ = 0;
  Flag waiting_;
  std::int32_t result_ = -1;
  std::thread thread_;
};

TEST_F(EngTest, StopWordEndsAWaitingConnect) {
  // 2000000000 ms is still about 33 minutes on the 1000-times clock, far beyond the Flag's
  // 60-second guard, so only the stop can end the connect.
  Module(5).Set("Timing", "EngConnectMs", "2000000000");
  WaitingConnect connect(handle_, 5);
  ASSERT_TRUE(connect.Waiting());
  connect.Stop();
  EXPECT_EQ(connect.Result(), ENG_ERROR_STOPPED);
}

TEST_F(EngTest, CancelEndsWaitingConnectsAndOnlyThose) {
  Module(5).Set("Timing", "EngConnectMs", "2000000000");
  Module(6).Set("Timing", "EngConnectMs", "2000000000");
  EngHandle second = 0;
  ASSERT_EQ(EngGetHandle(&second), ENG_OK);
  WaitingConnect com5(handle_, 5);
  WaitingConnect com6(second, 6);
  ASSERT_TRUE(com5.Waiting());
  ASSERT_TRUE(com6.Waiting());
  // EngCancel takes no handle and ends both waiting connects, whichever handle they use.
  EXPECT_EQ(EngCancel(), ENG_OK);
  EXPECT_EQ(com5.Result(), ENG_ERROR_CANCELLED);
  EXPECT_EQ(com6.Result(), ENG_ERROR_CANCELLED);

  // 10 ms lets this later connect finish normally.
  Module(5).Set("Timing", "EngConnectMs", "10");
  EXPECT_EQ(Connect(5), ENG_OK) << "a cancel ends calls that wait at that moment, not later ones";
}

// The calls that take no stop word of their own watch the one their connection was made with,
// so that a stop ends every paced call of the connection, not only the connect.
struct StoppedCallCase {
  const char* name;
  std::int32_t (*call)(EngHandle handle);
};

// gtest prints the parameter by its name rather than by its raw bytes.
void PrintTo(const StoppedCallCase& c, std::ostream* out) {
  *out << c.name;
}

class EngStoppedCallTest : public EngTest, public ::testing::WithParamInterface<StoppedCallCase> {};

TEST_P(EngStoppedCallTest, EndsAtOnceOnTheConnectionsStopWord) {
  const auto module = Module(5);
  module.AddFile("Z:\\user\\photo.jpg");
  // Waits of seconds even on the tests' fast clock.
  module.Set("Timing", "DeleteMs", "3000000");
  module.Set("Timing", "FactoryResetMs", "3000000");
  ASSERT_EQ(Connect(5), ENG_OK);
  // The word is set after the connect. The paced call reads the word given to EngConnect, so it
  // ends at once; a plain store is enough because this thread makes the call.
  stopWord_ = 9876;
  EXPECT_EQ(GetParam().call(handle_), ENG_ERROR_STOPPED);
  // The stopped delete leaves the file in place.
  EXPECT_TRUE(module.HasFile("Z:\\user\\photo.jpg"));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, EngStoppedCallTest,
    ::testing::Values(StoppedCallCase{"DeleteFile",
                                      [](EngHandle handle) {
                                        std::uint16_t status = 0;
                                        return EngDeleteFile(handle, "Z:\\user\\photo.jpg",
                                                             &status);
                                      }},
                      StoppedCallCase{"FactoryReset",
                                      [](EngHandle handle) { return EngFactoryReset(handle, 0); }},
                      StoppedCallCase{"AfterBackup",
                                      [](EngHandle handle) {
                                        // 3000000 ms is three seconds on the fast clock, so an
                                        // ignored stop would show as a slow test.
                                        const std::uint32_t settleMs = 3000000;
                                        return EngAfterBackup(handle, 3000000, &settleMs);
                                      }}),
    [](const ::testing::TestParamInfo<StoppedCallCase>& info) { return info.param.name; });

class EngCalDataTest : public EngTest {
 protected:
  void SetUp() override {
    EngTest::SetUp();
    // BR.ini lists the items to copy. The folder string ends with a backslash, and the backup
    // still lands in CalData/Port5, as the backup test reads it there.
    itemList_ = (root_ / "BR.ini").string();
    WriteText(itemList_, "[CalData]\r\nItems=RF_CAL,IMEI\r\n");
    folder_ = (root_ / "CalData" / "Port5").string() + "\\";
    // The module is kept in a unique_ptr so the tests can change its items after the connect.
    module_ = std::make_unique<vendor_sim::SimModule>(Module(5));
    module_->SetCalItem("RF_CAL", "rf");
    module_->SetCalItem("IMEI", "35");
    ASSERT_EQ(Connect(5), ENG_OK);
  }

  // onProgress appends each (total, done) pair to the vector given as context, so that vector must
  // outlive every call that uses the request.
  EngCalDataRequest Request(std::vector<std::pair<std::uint32_t, std::uint32_t>>* steps) {
    EngCalDataRequest request{};
    request.itemListPath = itemList_.c_str();
    request.folder = folder_.c_str();
    request.onProgress = [](std::uint32_t total, std::uint32_t done, void* context) {
      static_cast<std::vector<std::pair<std::uint32_t, std::uint32_t>>*>(context)->emplace_back(
          total, done);
    };
    request.progressContext = steps;
    return request;
  }

  std::string itemList_;
  std::string folder_;
  std::unique_ptr<vendor_sim::SimModule> module_;
};

TEST_F(EngCalDataTest, BackupCopiesEveryItemAndRestoreWritesThemBack) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> steps;
  const EngCalDataRequest request = Request(&steps);
  ASSERT_EQ(EngCalDataFolder(handle_, folder_.c_str()), ENG_OK);
  ASSERT_EQ(EngBackupCalDataAlt(handle_, &request, &stopWord_), ENG_OK);
  // With two items there is one report before any copy, (2,0), then one after each item.
  EXPECT_EQ(steps, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{2, 0}, {2, 1}, {2, 2}}));
  EXPECT_EQ(ReadText(root_ / "CalData" / "Port5" / "RF_CAL"), "rf");

  // The item is changed on the module; the restore must put back the value that was backed up.
  module_->SetCalItem("RF_CAL", "lost by the download");
  ASSERT_EQ(EngRestoreCalData(handle_, &request, &stopWord_), ENG_OK);
  EXPECT_EQ(module_->CalItem("RF_CAL"), "rf");
  EXPECT_EQ(module_->CalItem("IMEI"), "35");
}

TEST_F(EngCalDataTest, MissingItemFailsBeforeAnythingIsWritten) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> steps;
  const EngCalDataRequest request = Request(&steps);
  WriteText(itemList_, "[CalData]\r\nItems=RF_CAL,BARCODE\r\n");
  // BARCODE is not on the module, so the backup fails before it writes any file or sends any
  // progress report.
  EXPECT_EQ(EngBackupCalData(handle_, &request, &stopWord_), ENG_ERROR_CALDATA_MISSING);
  EXPECT_FALSE(fs::exists(root_ / "CalData" / "Port5" / "RF_CAL"));
  EXPECT_TRUE(steps.empty());

  // ".." as an item name makes the list bad, and RF_CAL stays as it was.
  WriteText(itemList_, "[CalData]\r\nItems=RF_CAL,..\r\n");
  EXPECT_EQ(EngRestoreCalData(handle_, &request, &stopWord_), ENG_ERROR_CALDATA_LIST);
  EXPECT_EQ(module_->CalItem("RF_CAL"), "rf");
}

TEST_F(EngCalDataTest, StopWordEndsABackup) {
  module_->Set("Timing", "CalItemMs", "2000000000");
  Flag copying;
  EngCalDataRequest request{};
  request.itemListPath = itemList_.c_str();
  request.folder = folder_.c_str();
  // done == 0 is the first report, made before the first item's long copy starts.
  request.onProgress = [](std::uint32_t, std::uint32_t done, void* context) {
    if (done == 0) static_cast<Flag*>(context)->Set();
  };
  request.progressContext = &copying;
  std::int32_t result = -1;
  std::thread backup([&] { result = EngBackupCalData(handle_, &request, &stopWord_); });
  EXPECT_TRUE(copying.Wait());
  __atomic_store_n(&stopWord_, 9876, __ATOMIC_RELEASE);
  backup.join();
  EXPECT_EQ(result, ENG_ERROR_STOPPED);
  // Nothing is written for the item that was stopped.
  EXPECT_FALSE(fs::exists(root_ / "CalData" / "Port5" / "RF_CAL"));
}

}  // namespace
}  // namespace vendor_test
