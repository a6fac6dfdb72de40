// Paths as the operator meets them in the window: the ROM list's extent in letters, the
// download agent's path with the host's separator, a setting longer than an edit takes, and
// a working folder that the program cannot use.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vendor_sim.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Resource.h"
#include "ViewFixture.h"

namespace {

std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class OperatorPathsTest : public ViewFixture {
 protected:
  void WriteRunConfig(const std::string& lines) const {
    std::ofstream(workDir / "RunConfig.ini", std::ios::binary) << "[RUN]\r\n" << lines;
  }
  // The value of a key of RunConfig.ini as the file holds it.
  std::string Setting(const std::string& key) const {
    const std::string text = FileText(workDir / "RunConfig.ini");
    const std::size_t start = text.find("\n" + key + "=");
    if (start == std::string::npos) return "<no " + key + ">";
    const std::size_t value = start + key.size() + 2;
    return text.substr(value, text.find_first_of("\r\n", value) - value);
  }
};

TEST_F(OperatorPathsTest, TheRomListsExtentCountsLettersNotBytes) {
  ASSERT_TRUE(StartApplication());
  CListBox& list = View()->m_lbRomList;
  struct Case {
    std::string line;
    int extent;
  };
  for (const Case& row :
       {Case{std::string(40, 'r'), 320}, Case{"/Прошивка/ROM.bin", 8 * 17}, Case{"", 0}}) {
    list.ResetContent();
    list.InsertString(0, row.line.c_str());
    list.SetCurSel(0);
    View()->OnSelchangeRomList();
    EXPECT_EQ(list.GetHorizontalExtent(), row.extent) << row.line;
  }
}

TEST_F(OperatorPathsTest, TheDownloadAgentsPathShowsTheHostsSeparatorAndLoads) {
  const std::string agent = workDir.string() + "/TK_Unified_DA.bin";
  vendor_sim::WriteDaFile(agent);
  ASSERT_TRUE(StartApplication());
  EXPECT_EQ(ItemText(IDC_DA_FILE), agent);
  bool loaded = false;
  for (const vendor_sim::CallRecord& record : vendor_sim::BromCalls())
    if (record.call == "BromLoadDa")
      loaded = record.detail.find("\"" + agent + "\"") != std::string::npos;
  EXPECT_TRUE(loaded);
  for (const win32::MessageBoxRequest& box : boxes) EXPECT_NE(box.text, "Load DA file error");
}

TEST_F(OperatorPathsTest, ASettingLongerThanTheEditTakesIsRefusedWholeAndNeverSavedCut) {
  const std::string scatter = workDir.string() + "/" + std::string(40000, 's') + ".txt";
  WriteRunConfig("DownLoadFileName2=" + scatter + "\r\n");
  ASSERT_TRUE(StartApplication());
  EXPECT_EQ(ItemText(IDC_SCAT_FILE), scatter);
  // "&Start" takes what the field shows; the run fails, as the set-up did.
  View()->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_START, BN_CLICKED), 0);
  ASSERT_TRUE(PumpUntil([&] { return ItemEnabled(IDC_START); }));
  EXPECT_EQ(Setting("DownLoadFileName2"), scatter);
  bool refused = false;
  for (const win32::MessageBoxRequest& box : boxes) {
    if (box.text.find(std::string(100, 's')) == std::string::npos) continue;
    refused = true;
    EXPECT_TRUE(box.text.ends_with(scatter)) << "a box names a cut path";
  }
  EXPECT_TRUE(refused);
}

// The real program in a working folder whose path is longer than it takes: one box, then
// the program ends, and nothing has been written into that folder.
TEST_F(OperatorPathsTest, ARefusedWorkingFolderEndsTheProgramAndStaysEmpty) {
  std::filesystem::path folder = workDir;
  while (folder.string().size() < 260)
    folder /= std::string(std::min<std::size_t>(260 - folder.string().size() - 1, 200), 'w');
  std::filesystem::create_directories(folder);
  const std::filesystem::path errors = workDir / "stderr.txt";
  const pid_t program = fork();
  if (program == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("WIN32_MESSAGE_BOXES", "stderr", 1);
    execl(MIRANDOL_PROGRAM, MIRANDOL_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(program, 0);
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 1200 && !ended; ++i) {  // a bound for a fault, not a timing check
    ended = waitpid(program, &status, WNOHANG) == program;
    if (!ended) usleep(50000);
  }
  if (!ended) {
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
  }
  EXPECT_TRUE(ended) << "mirandol went on in a folder it cannot use";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_NE(FileText(errors).find("The working directory cannot be used"), std::string::npos)
      << FileText(errors);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
