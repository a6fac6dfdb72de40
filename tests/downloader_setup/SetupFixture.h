// The form started in a working folder that a test fills first: settings, models, keep-lists,
// the download agent and scatter files with their ROM images.
#pragma once

#include <vendor_sim.h>

#include <string>
#include <vector>

#include "ViewFixture.h"

class SetupFixture : public ViewFixture {
 protected:
  // A file below the working folder (folders made as needed); "\r\n" line ends are the
  // test's to write.
  void Write(const std::string& relative, const std::string& content) const;
  bool Exists(const std::string& relative) const;
  std::string Read(const std::string& relative) const;
  std::string PathOf(const std::string& relative) const;

  // The download agent in the working folder.
  void WriteDownloadAgent() const;
  // A scatter file Firmware/<name> of count ROMs ROM0, ROM1, ... with their images beside it
  // (missing leaves that image out); returns its path.
  std::string WriteScatter(const std::string& name, int count, int missing = -1) const;
  // Name/Project.ini with the models and Name/<model>.ini of the first one.
  void WriteModel(const std::string& name, int chip, int flashType, int fatTypeNum) const;
  // RunConfig.ini with these lines below [RUN].
  void WriteRunConfig(const std::vector<std::string>& lines) const;
  // A model, its keep-list, the download agent and a scatter file of count ROMs named in
  // RunConfig.ini: a start-up that shows no box.
  void WriteCompleteSetup(int romCount = 2, int flashType = 0) const;

  std::vector<std::string> BoxTexts() const;
  // The flashing library's calls of that name since the start, with their details.
  static std::vector<std::string> BromCallDetails(const std::string& call);
  static int EngCallCount(const std::string& call);

  std::vector<std::string> RomLines() const;
  std::vector<std::string> ComboItems(CComboBox& list) const;
  // Sends a status text as a job does, from the GUI thread.
  void Status(const std::string& text, int slot = 3) const;
  int BarPosition() const;
};
