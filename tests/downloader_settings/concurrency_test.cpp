/*
 * Checks that CRunConfig's port-state writes and keep-list copies stay whole while worker threads
 * use them and the main thread switches models. The settings folder holds two models whose
 * FatTypeNum points at a three-entry and a 150-entry keep-list. One thread per hidden port copies
 * the list and writes its port state, while the main loop alternates NameIndex, saves, and reloads
 * the model file and list. A fresh CRunConfig must then read each port's last value and the last
 * chosen model, and no model file may hold a PortState key.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "RunConfig.h"
#include "SettingsFolder.h"

namespace {

constexpr int kWritesPerPort = 25;
constexpr int kShortListLength = 3;
constexpr int kLongListLength = 150;

// Lines read "<letter><i%100>,<i>,": entry 120 of the long list is named L20 with number 120, so
// names repeat past 100 but numbers never do.
std::string KeepListText(char letter, int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += letter + std::to_string(i % 100) + "," + std::to_string(i) + ",\n";
  return text;
}

// A copy is whole when it is exactly one of the two lists the GUI thread switches between.
bool IsWhole(const CNvKeepList& list) {
  char letter;
  if (list.Count == kShortListLength)
    letter = 'S';
  else if (list.Count == kLongListLength)
    letter = 'L';
  else
    return false;
  // Every slot is checked, not just Count: slots past the list must hold an empty name and number
  // 0, so long-list leftovers in a short copy count as broken.
  for (int i = 0; i < CNvKeepList::kMaxEntries; ++i) {
    const std::string expected = i < list.Count ? letter + std::to_string(i % 100) : "";
    if (expected != list.Name[i] || list.Number[i] != (i < list.Count ? i : 0)) return false;
  }
  return true;
}

// Seventeen port workers record their progress while the GUI thread changes models back and
// forth, which re-points the accessor and reloads the keep-list each time.
TEST(SettingsConcurrency, PortWritesAndKeepListCopiesSurviveModelChanges) {
  SettingsFolder folder;
  folder.Write("Name/Project.ini", "[Mobile Type]\r\nList=SHORT;LONG;\r\n");
  folder.Write("Name/SHORT.ini", "[SET]\r\nFatTypeNum=1\r\n");
  folder.Write("Name/LONG.ini", "[SET]\r\nFatTypeNum=2\r\n");
  folder.Write("Type1.txt", KeepListText('S', kShortListLength));
  folder.Write("Type2.txt", KeepListText('L', kLongListLength));

  CRunConfig config;
  folder.Attach(config);
  config.Load();
  config.LoadModelList();
  config.LoadModelFile(config.ModelName[0]);
  ASSERT_TRUE(config.LoadNvList(config.FatTypeNum));

  constexpr int kFirstHiddenPort = 4;
  std::atomic<int> running = CRunConfig::kLastPort - kFirstHiddenPort + 1;
  std::atomic<int> brokenCopies = 0;
  std::vector<std::thread> workers;
  for (int port = kFirstHiddenPort; port <= CRunConfig::kLastPort; ++port) {
    workers.emplace_back([&, port] {
      for (int i = 0; i < kWritesPerPort; ++i) {
        if (!IsWhole(config.CopyNvList())) ++brokenCopies;
        config.WritePortState(port, i % 3);
      }
      // Written last and different for each port, so the reloaded file shows that no port's final
      // write was lost to another port or to Save.
      config.WritePortState(port, 100 + port);  // a value no other port writes
      --running;
    });
  }
  int modelChanges = 0;
  // At least two changes happen even if the workers finish first, so both models are loaded at
  // least once.
  while (running > 0 || modelChanges < 2) {
    config.NameIndex = modelChanges % 2;
    config.Save();
    config.LoadModelFile(config.ModelName[config.NameIndex]);
    config.LoadNvList(config.FatTypeNum);
    ++modelChanges;
  }
  for (std::thread& worker : workers) worker.join();

  EXPECT_EQ(brokenCopies, 0);
  CRunConfig reloaded;
  folder.Attach(reloaded);
  reloaded.Load();
  for (int port = kFirstHiddenPort; port <= CRunConfig::kLastPort; ++port)
    EXPECT_EQ(reloaded.PortState[port], 100 + port) << "PortState" << port;
  // NameIndex is set before the increment, so the last saved index is (modelChanges - 1) % 2; five
  // changes leave index 0.
  EXPECT_EQ(reloaded.NameIndex, (modelChanges - 1) % 2);
  for (const char* model : {"Name/SHORT.ini", "Name/LONG.ini"})
    EXPECT_EQ(folder.Read(model).find("PortState"), std::string::npos) << model;
}

}  // namespace
