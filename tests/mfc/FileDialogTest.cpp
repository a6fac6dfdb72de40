// The file dialog through the Windows API layer's seam, and the string array.
#include <afx.h>
#include <gtest/gtest.h>

#include <optional>

#include "win32/dialogs.h"

namespace {

// Swaps the file dialog for a handler that stores each request in asked and returns answer; while
// answer is unset, DoModal gives IDCANCEL.
class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::SetFileDialogHandler([this](const win32::FileDialogRequest& request) {
      asked = request;
      return answer;
    });
  }
  // Removes the handler, which captures this, so that no later test can reach a dead fixture.
  void TearDown() override { win32::SetFileDialogHandler(nullptr); }

  std::optional<win32::FileDialogRequest> asked;
  std::optional<std::string> answer;
};

TEST_F(FileDialogTest, TheRequestCarriesFilterFolderAndTitleAndTheAnswerIsThePath) {
  // The request carries the filter without its closing "||", and takes the initial folder from the
  // directory of the initial file name.
  CFileDialog dialog(TRUE, "txt", "C:\\work\\Firmware\\old.txt",
                     OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Scatter File (*.txt)|*.txt||");
  dialog.m_ofn.lpstrTitle = "Open Scatter";
  // The name parts keep the answer's case: the extension is "TXT", as returned.
  answer = "/data/Firmware/scatter.TXT";
  ASSERT_EQ(dialog.DoModal(), IDOK);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->filter, "Scatter File (*.txt)|*.txt");
  EXPECT_EQ(asked->initialFolder, "C:\\work\\Firmware");
  EXPECT_EQ(asked->title, "Open Scatter");
  EXPECT_EQ(asked->defaultExtension, "txt");
  EXPECT_FALSE(asked->save);
  EXPECT_TRUE(asked->mustExist);  // without OFN_FILEMUSTEXIST too: an open dialog's file is there
  EXPECT_EQ(dialog.GetPathName(), "/data/Firmware/scatter.TXT");
  EXPECT_EQ(dialog.GetFileName(), "scatter.TXT");
  EXPECT_EQ(dialog.GetFileExt(), "TXT");
  EXPECT_EQ(dialog.GetFileTitle(), "scatter");
}

TEST_F(FileDialogTest, CancelKeepsTheInitialNameAndAWildcardIsNoExtension) {
  // A default extension of "*" is passed on as empty, and with no filter given the filter is empty
  // too.
  CFileDialog dialog(TRUE, "*", "db.mdb", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
  dialog.m_ofn.lpstrInitialDir = "/srv/db";
  // answer is unset here, so the path stays the initial file name.
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->defaultExtension, "");
  EXPECT_EQ(asked->initialFolder, "/srv/db");
  EXPECT_EQ(asked->filter, "");
  EXPECT_EQ(dialog.GetPathName(), "db.mdb");
}

TEST_F(FileDialogTest, AnOpenDialogAsksForAFileThatExistsASaveDialogDoesNot) {
  struct Case {
    BOOL open;
    DWORD flags;
    bool mustExist;
  };
  // An open dialog asks for an existing file whether or not OFN_FILEMUSTEXIST is set; a save
  // dialog does not.
  for (const Case& row :
       {Case{TRUE, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, true},
        Case{TRUE, OFN_FILEMUSTEXIST, true}, Case{FALSE, OFN_OVERWRITEPROMPT, false}}) {
    CFileDialog dialog(row.open, "bin", nullptr, row.flags);
    // Cleared for each row, so a request left by an earlier row cannot satisfy ASSERT_TRUE.
    asked.reset();
    dialog.DoModal();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->mustExist, row.mustExist) << "flags " << row.flags;
    EXPECT_EQ(asked->save, !row.open);
  }
}

TEST(StringArrayTest, AddInsertRemoveAndSize) {
  CStringArray names;
  EXPECT_EQ(names.Add("MAUI"), 0);
  EXPECT_EQ(names.Add(CString("RESOURCE")), 1);
  names.InsertAt(0, "BOOT");
  // At index 5 in an array of size 3, indices 3 and 4 are filled with empty strings, giving size
  // 6.
  names.InsertAt(5, "LAST");  // past the end: the array grows with empty strings
  ASSERT_EQ(names.GetSize(), 6);
  EXPECT_EQ(names[0], "BOOT");
  EXPECT_EQ(names.GetAt(2), "RESOURCE");
  EXPECT_EQ(names[3], "");
  EXPECT_EQ(names[5], "LAST");
  // Removing those two empty strings leaves BOOT, MAUI, RESOURCE and LAST, with an upper bound of
  // 3.
  names.RemoveAt(3, 2);
  EXPECT_EQ(names.GetUpperBound(), 3);
  EXPECT_THROW(names.GetAt(4), std::out_of_range);
  EXPECT_THROW(names.GetAt(-1), std::out_of_range);
  names.SetSize(1);
  EXPECT_EQ(names.GetSize(), 1);
  names.RemoveAll();
  EXPECT_TRUE(names.IsEmpty());
}

}  // namespace
