/*
 * Tests listing a folder through FindFirstFileA, FindNextFileA and FindClose with the "<folder>\*"
 * pattern. List gathers each entry's name and attributes, and fails on duplicates. It checks that
 * the listing ends with ERROR_NO_MORE_FILES and that a closed handle is refused afterwards. A
 * missing folder and a regular file used as a folder give ERROR_PATH_NOT_FOUND; any other pattern
 * gives ERROR_INVALID_PARAMETER.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "TempFolder.h"
#include "win32/files.h"

namespace {

// Every entry that FindFirstFileA and FindNextFileA give for "<folder>\*", name to attributes,
// or the error of FindFirstFileA; the listing must end with ERROR_NO_MORE_FILES, and its handle
// must go with FindClose.
struct Listing {
  std::map<std::string, DWORD> entries;
  // Stays ERROR_SUCCESS whenever the search opens, even for a folder that holds only "." and "..".
  DWORD firstError = ERROR_SUCCESS;
};

Listing List(const std::string& folder) {
  Listing listing;
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    listing.firstError = GetLastError();
    return listing;
  }
  do {
    // emplace returns false in second when the name is already in the map, so a repeated entry
    // fails the test.
    EXPECT_TRUE(listing.entries.emplace(found.cFileName, found.dwFileAttributes).second)
        << found.cFileName << " twice";
  } while (FindNextFileA(search, &found));
  // The loop ends only when FindNextFileA returns false, and the only accepted reason is that the
  // list is exhausted.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(search));
  // After FindClose, the same handle is refused with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(FindNextFileA(search, &found));  // closed
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  return listing;
}

TEST(FindFiles, ListsEveryEntryOfAFolderWithItsAttributes) {
  TempFolder folder;
  const std::string full = folder.File("full");
  std::filesystem::create_directories(full + "/sub");
  folder.Write("full/RF_CAL", "1");
  folder.Write("full/IMEI", "2");
  // The read-only attribute is set through the layer, so the listing must report IMEI as
  // FILE_ATTRIBUTE_READONLY.
  ASSERT_TRUE(SetFileAttributesA((full + "/IMEI").c_str(), FILE_ATTRIBUTE_READONLY));
  std::filesystem::create_directory(folder.File("empty"));
  struct Case {
    std::string folder;
    std::map<std::string, DWORD> entries;
    DWORD firstError;
  };
  // "." and ".." are listed as directories even in an empty folder.
  const std::map<std::string, DWORD> dots = {{".", FILE_ATTRIBUTE_DIRECTORY},
                                             {"..", FILE_ATTRIBUTE_DIRECTORY}};
  std::map<std::string, DWORD> fullEntries = dots;
  fullEntries.insert({{"RF_CAL", FILE_ATTRIBUTE_NORMAL},
                      {"IMEI", FILE_ATTRIBUTE_READONLY},
                      {"sub", FILE_ATTRIBUTE_DIRECTORY}});
  for (const Case& c :
       {Case{folder.File("empty"), dots, ERROR_SUCCESS}, Case{full, fullEntries, ERROR_SUCCESS},
        Case{folder.File("missing"), {}, ERROR_PATH_NOT_FOUND},
        Case{full + "\\RF_CAL", {}, ERROR_PATH_NOT_FOUND}}) {
    SCOPED_TRACE(c.folder);
    const Listing listing = List(c.folder);
    EXPECT_EQ(listing.firstError, c.firstError);
    EXPECT_EQ(listing.entries, c.entries);
  }
}

TEST(FindFiles, APatternOtherThanEveryEntryIsRefused) {
  TempFolder folder;
  folder.Write("a.txt", "");
  WIN32_FIND_DATAA found{};
  // A bare "\" with no pattern after it is refused as well.
  for (const std::string pattern : {"\\*.txt", "\\a.txt", "\\"}) {
    SCOPED_TRACE(pattern);
    EXPECT_EQ(FindFirstFileA((folder.File("") + pattern).c_str(), &found), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

}  // namespace
