// mirandol started as an operator starts it, in a demo folder of its own on a desktop of the
// test's own, and looked at and worked from outside, through the X server.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "Desktop.h"
#include "XClient.h"

class MirandolOnDesktop : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override { Stop(); }

  // A desktop with one screen of the given size ("1280x800x24") and mirandol on it, with its
  // window managed; false, with the failure recorded, where either does not come up.
  bool Start(const char* screen);
  void Stop();  // mirandol (if it still runs), then its desktop

  std::unique_ptr<Desktop> desktop;
  std::unique_ptr<XClient> client;
  std::filesystem::path demo;  // mirandol's working folder
  std::unique_ptr<Process> mirandol;
  unsigned long window = 0;  // mirandol's frame, as the window manager knows it
};
