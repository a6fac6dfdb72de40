// The port list: registered ports sorted as text, the bound port's name selected.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ComComboBox.h"

namespace {

class ComComboBoxTest : public ::testing::Test {
 protected:
  // SERIALCOMM holds the registered ports that the combo box lists. Removing it after each test
  // keeps one test's ports out of the next.
  void TearDown() override { ::unsetenv("SERIALCOMM"); }
};

std::vector<std::string> Entries(const TComComboBox& box) {
  std::vector<std::string> entries;
  for (int i = 0; i < box.Items->Count(); ++i) entries.push_back(box.Items->Strings(i).str());
  return entries;
}

TEST_F(ComComboBoxTest, ListsTheRegisteredPortsSortedAsTextAndSelectsThePort) {
  ::setenv("SERIALCOMM", "COM2=/dev/pts/91;COM10=/dev/pts/92;COM5=/dev/ttyUSB7", 1);
  TComPort port(nullptr);
  port.SetPort("COM5");
  TComComboBox box(nullptr);
  box.SetComPort(&port);
  box.SetComProperty(cpPort);
  // Sorting as text puts COM10 before COM2, because '1' precedes '2'. That leaves COM5 at index 2.
  EXPECT_EQ(Entries(box), (std::vector<std::string>{"COM10", "COM2", "COM5"}));
  EXPECT_EQ(box.ItemIndex(), 2);
  EXPECT_EQ(box.Text().str(), "COM5");

  // COM7 is not registered, so rebinding leaves nothing selected and the text empty.
  port.SetPort("COM7");
  box.SetComPort(&port);
  EXPECT_EQ(box.ItemIndex(), -1);
  EXPECT_EQ(box.Text().str(), "");
}

TEST_F(ComComboBoxTest, MissingRegistryKeyIsARegistryError) {
  ::setenv("SERIALCOMM", "", 1);
  try {
    TComComboBox box(nullptr);
    FAIL() << "no error";
  } catch (const EComPort& error) {
    EXPECT_STREQ(error.what(), "Registry error (win error code: 2)");
  }
}

}  // namespace
