// A port that this user may not open: the port dialog's box stays as designed, and one line
// on standard error names the device, the reason and, where it helps, the group to join.
// Root runs the dialog in a child that has dropped to the user nobody.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTimer>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Comportconfig.h"
#include "WindowFixture.h"

namespace {

struct DeviceCase {
  const char* name;
  const char* group;  // the device's group, root or dialout
  mode_t mode;
  const char* advice;  // what follows the reason on the line
};

const DeviceCase kDeviceCases[] = {
    {"GroupThatTheUserIsNotIn", "dialout", 0660,
     "; the port belongs to group dialout, which this user is not in (sudo adduser $USER "
     "dialout, then log in again)"},
    // Joining the device's group would not help: only the reason.
    {"OwnerOnly", "root", 0600, ""},
};

class PortPermissionTest : public WindowFixture, public ::testing::WithParamInterface<DeviceCase> {
 protected:
  // Runs in the child: the dialog's OK on COM2 as nobody, with standard error caught around
  // it. Ends the child with 0 when the box and the line are right; else says what differed.
  [[noreturn]] void ChooseThePortAsNobody(const std::string& expectedLine) {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr || ::chown(workDir.c_str(), nobody->pw_uid, nobody->pw_gid) != 0 ||
        ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
        ::setuid(nobody->pw_uid) != 0) {
      std::fprintf(stderr, "cannot become nobody: %s\n", std::strerror(errno));
      std::_Exit(2);
    }
    CreateWindow();
    // Only the OK's attempt is caught; the start-up test and the closing try the port too.
    const std::string caught = (workDir / "stderr.txt").string();
    QTimer::singleShot(0, [&caught] {
      FormCOMPortConfig->ComComboBox1->SetItemIndex(0);
      const int saved = ::dup(STDERR_FILENO);
      const int file = ::open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(file, STDERR_FILENO);
      FormCOMPortConfig->Button1->Click();
      ::dup2(saved, STDERR_FILENO);
      ::close(file);
      ::close(saved);
      FormCOMPortConfig->Button2->Click();
    });
    Form1->ComPortConfig->Execute();
    std::stringstream line;
    line << std::ifstream(caught).rdbuf();

    std::string differences;
    if (boxes.size() != 1 ||
        boxes[0].text !=
            "Не возможно открыть указанный COM порт, возможно он занят другим приложением." ||
        boxes[0].caption != "Выбор COM порта") {
      differences += "the box differs (" + std::to_string(boxes.size()) + " boxes)\n";
    }
    if (line.str() != expectedLine) {
      differences += "standard error held [" + line.str() + "], expected [" + expectedLine + "]\n";
    }
    std::fputs(differences.c_str(), stderr);
    delete Form1;
    Form1 = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(workDir, ignored);
    std::_Exit(differences.empty() ? 0 : 1);
  }

  PseudoTerminal terminal;
};

TEST_P(PortPermissionTest, BoxStaysAndOneLineNamesTheReason) {
  if (::geteuid() != 0) GTEST_SKIP() << "opening the port as another user needs root";
  const DeviceCase& device = GetParam();
  const group* owner = ::getgrnam(device.group);
  if (owner == nullptr) GTEST_SKIP() << "no group " << device.group;
  ASSERT_EQ(::chown(terminal.SlavePath().c_str(), 0, owner->gr_gid), 0);
  ASSERT_EQ(::chmod(terminal.SlavePath().c_str(), device.mode), 0);
  SetSerialMap("COM2=" + terminal.SlavePath());
  const std::string expectedLine = std::string(program_invocation_short_name) + ": " +
                                   terminal.SlavePath() + ": permission denied" + device.advice +
                                   "\n";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ChooseThePortAsNobody(expectedLine), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Devices, PortPermissionTest, ::testing::ValuesIn(kDeviceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
