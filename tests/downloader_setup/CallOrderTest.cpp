// The order of the calls into both libraries when the form starts and when it reloads the
// download set-up: the libraries take their handles, files and options in this order only.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "SetupFixture.h"
#include "VendorGlobals.h"

namespace {

using Calls = std::vector<std::string>;

// The handles of one library that a call may name, by the names the expected sequences give
// them (each library counts its handles on its own).
using HandleNames = std::vector<std::pair<uint32_t, const char*>>;

// "Call(arguments)", with a handle in first place named and the working folder shown as ".".
std::string Render(const vendor_sim::CallRecord& record, const HandleNames& names,
                   const std::string& workDir) {
  std::string detail = record.detail;
  const std::size_t comma = detail.find(", ");
  const std::string first = detail.substr(0, comma);
  for (const auto& [handle, name] : names) {
    if (handle != 0 && first == std::to_string(handle)) {
      detail.replace(0, first.size(), name);
      break;
    }
  }
  for (std::size_t at; (at = detail.find(workDir)) != std::string::npos;)
    detail.replace(at, workDir.size(), ".");
  return record.call + "(" + detail + ")";
}

Calls Sequence(std::initializer_list<Calls> parts) {
  Calls calls;
  for (const Calls& part : parts) calls.insert(calls.end(), part.begin(), part.end());
  return calls;
}

enum class Step {
  kStartUp,               // the form's start-up
  kStartUpWithoutHandle,  // the start-up, no engineering-mode handle to be had
  kModelChange,           // from the NOR model to the NAND one
  kModelChangeWithoutHandle,
  kStart,  // "&Start"
};

struct CallOrderCase {
  const char* name;
  int flashType;  // of the model the form starts with
  Step step;
  Calls brom;
  Calls eng;
};

void PrintTo(const CallOrderCase& c, std::ostream* out) {
  *out << c.name;
}

class CallOrder : public SetupFixture, public ::testing::WithParamInterface<CallOrderCase> {
 protected:
  // Models M1 (the flash type given) and M2 (NAND), both with keep-list Type1.txt.
  void WriteTwoModels(int flashType) const {
    WriteCompleteSetup(2, flashType);
    Write("Name/Project.ini", "[Mobile Type]\r\nList=M1;M2;\r\n");
    Write("Name/M2.ini", "[SET]\r\nChip=7\r\nClock=1\r\nFlashType=1\r\nFatTypeNum=1\r\n");
  }

  void NoEngineeringHandle() const {
    WritePrivateProfileStringA("Results", "EngGetHandle", "5",
                               (moduleRoot / "Library.ini").c_str());
  }

  // Runs the step and returns the calls it made, rendered.
  std::pair<Calls, Calls> CallsOf(Step step) {
    // Held before the step.
    uint32_t oldDa = 0;
    uint32_t oldDl = 0;
    if (step != Step::kStartUp && step != Step::kStartUpWithoutHandle) {
      if (!StartApplication()) return {};
      oldDa = g_hDaHandle;
      oldDl = g_hDlHandle;
      vendor_sim::BromResetSim();
      vendor_sim::EngResetSim();
    }
    switch (step) {
      case Step::kStartUpWithoutHandle:
        NoEngineeringHandle();
        [[fallthrough]];
      case Step::kStartUp:
        if (!StartApplication()) return {};
        break;
      case Step::kModelChangeWithoutHandle:
        NoEngineeringHandle();
        [[fallthrough]];
      case Step::kModelChange:
        View()->m_cbModel.SetCurSel(1);
        View()->OnSelchangeModel();
        break;
      case Step::kStart:
        // A Port text that names no port: the worker ends before any call of its own.
        View()->m_cbPort.SetWindowText("");
        View()->OnStart();
        if (!PumpUntil([this] { return !View()->AnyPortWorkerRunning(); })) return {};
        break;
    }
    const HandleNames bromHandles = {
        {oldDa, "old DA"}, {oldDl, "old DL"}, {g_hDaHandle, "DA"}, {g_hDlHandle, "DL"}};
    const HandleNames engHandles = {{View()->m_job.m_hEng, "ENG"}};
    std::pair<Calls, Calls> calls;
    for (const vendor_sim::CallRecord& record : vendor_sim::BromCalls())
      calls.first.push_back(Render(record, bromHandles, workDir.string()));
    for (const vendor_sim::CallRecord& record : vendor_sim::EngCalls())
      calls.second.push_back(Render(record, engHandles, workDir.string()));
    return calls;
  }
};

TEST_P(CallOrder, CallsTheLibrariesInTheirOrder) {
  const CallOrderCase& c = GetParam();
  WriteTwoModels(c.flashType);
  const auto [brom, eng] = CallsOf(c.step);
  EXPECT_EQ(brom, c.brom);
  EXPECT_EQ(eng, c.eng);
  const bool withoutHandle =
      c.step == Step::kStartUpWithoutHandle || c.step == Step::kModelChangeWithoutHandle;
  EXPECT_EQ(BoxTexts(), withoutHandle ? Calls{"COM Init_Eng_DLL Fail !"} : Calls{});
}

// Handles first, DA before DL; the download agent before the DL option, the option before the
// scatter file, then the scatter's check, count and table, each ROM set and enabled in entry
// order, and for NAND the boot loader last. A reload destroys DA before DL.
const Calls kNorLoads = {
    R"(BromLoadDa(DA, "./TK_Unified_DA.bin", 1))",
    "BromSetDlOption(DL, 1)",
    R"(BromLoadScatter(DL, "./Firmware/scatter.txt"))",
    R"(BromCheckScatter(DL, "./Firmware/scatter.txt", 3, 1))",
    "BromGetRomCount(DL)",
    "BromGetRomInfo(DL, 20)",
    R"(BromSetRomFile(DL, 0, "./Firmware/ROM0.bin"))",
    "BromEnableRom(DL, 0, 1)",
    R"(BromSetRomFile(DL, 1, "./Firmware/ROM1.bin"))",
    "BromEnableRom(DL, 1, 1)",
};
const Calls kNandLoads = Sequence(
    {kNorLoads,
     {R"(BromLoadBootLoader(DL, "./Firmware/BootLoader.bin"))", "BromEnableBootLoader(DL, 1)"}});
const Calls kCreate = {"BromCreateDaHandle(DA)", "BromCreateDlHandle(DL)"};
const Calls kDestroyAndCreate =
    Sequence({{"BromDestroyDaHandle(old DA)", "BromDestroyDlHandle(old DL)"}, kCreate});
const Calls kGetHandle = {"EngGetHandle()", "EngRegisterCallback(ENG)"};

INSTANTIATE_TEST_SUITE_P(
    Steps, CallOrder,
    ::testing::Values(
        CallOrderCase{"StartUpNor", 0, Step::kStartUp,
                      Sequence({{"BromDebugLogOff()"}, kCreate, kNorLoads}),
                      Sequence({kGetHandle, {"EngDebugLogOff()"}})},
        CallOrderCase{"StartUpNand", 1, Step::kStartUp,
                      Sequence({{"BromDebugLogOff()"}, kCreate, kNandLoads}),
                      Sequence({kGetHandle, {"EngDebugLogOff()"}})},
        // Without a handle the start-up ends before the logs and the set-up.
        CallOrderCase{
            "StartUpWithoutHandle", 0, Step::kStartUpWithoutHandle, {}, {"EngGetHandle()"}},
        CallOrderCase{"ReloadByModelChange", 0, Step::kModelChange,
                      Sequence({kDestroyAndCreate, kNandLoads}), kGetHandle},
        CallOrderCase{
            "ReloadByStart", 0, Step::kStart, Sequence({kDestroyAndCreate, kNorLoads}), {}},
        // The model change returns before the reload.
        CallOrderCase{"ModelChangeWithoutHandle",
                      0,
                      Step::kModelChangeWithoutHandle,
                      {},
                      {"EngGetHandle()"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
