// The setup program and the uninstaller on 64-bit Windows: in a WoW64
// prefix (the run's WoW64 session), pkgsetup.exe driven through its wizard
// as a user beside stand-in Delphi 5, Delphi 6 and C++Builder 6 writes the
// same logs as the same choice in the 32-bit prefix, its entries land in
// the 32-bit registry view, and Wine's 64-bit Add/Remove Programs lists the
// product and removes it through unqnw.exe.
//
// Two CTest entries run this program: Wow64Reference.* in the run's 32-bit
// session makes the 32-bit logs and leaves them in the build tree, Wow64.*
// in the WoW64 session compares with them.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "common/UHandles.h"
#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "setup/UControlIds.h"
#include "tests/support/ZInstall.h"
#include "tests/support/ZTest.h"
#include "tests/support/ZThreeIdes.h"
#include "tests/support/ZWizardDriver.h"
#include "undo/UDeinstall.h"
#include "uninstall/UUninstallIds.h"

using namespace ztest;

namespace {

// The same destination in both prefixes, so that the logs can be alike.
const char Top[] = "C:\\ztest-wow64";
const char Destination[] = "C:\\ztest-wow64\\My Zorvane";
const char* const LogNames[] = {"install.log", "uninst.log"};
// Where the 32-bit run leaves its logs: the build tree, drive T: of both
// prefixes.
std::string ReferenceLog(const char* name) { return BuildDir() + "\\wow64-reference\\" + name; }

const char UninstallTitle[] = "Uninstall for Zorvane component v" ZORV_VERSION_TEXT;
const char Listed[] = "zorvane|||Quorvelworks Zorvane component v" ZORV_VERSION_TEXT;
// Wine's Add/Remove Programs of the 64-bit side: a 32-bit process reaches
// the native system folder as sysnative.
const char NativeUninstaller[] = "C:\\windows\\sysnative\\uninstaller.exe";

bool RunsUnderWow64() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// The machine field of a program file's PE header (0x14c i386, 0x8664 x64).
WORD MachineOf(const std::string& program) {
  std::string bytes = ReadFileBytes(program);
  if (bytes.size() < 0x40) return 0;
  DWORD pe = *reinterpret_cast<const DWORD*>(&bytes[0x3c]);
  if (pe + 6 > bytes.size() || bytes.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return 0;
  return *reinterpret_cast<const WORD*>(&bytes[pe + 4]);
}

// The stand-in IDEs and a clean start and end in either prefix.
class Wow64Run : public TThreeIdeTest {
protected:
  Wow64Run() { TestFolder = Top; }
};

}  // namespace

// ---- In the 32-bit prefix ------------------------------------------------------

using Wow64Reference = Wow64Run;

TEST_F(Wow64Reference, TheSameChoiceInThe32BitPrefix) {
  ASSERT_FALSE(RunsUnderWow64()) << "the reference comes from the 32-bit prefix";
  for (const char* name : LogNames) DeleteFileA(ReferenceLog(name).c_str());
  MakeDirs(BuildDir() + "\\wow64-reference");
  ASSERT_EQ(RunInstallation(Destination, AllChoosable), (std::map<int, int32_t>{}));
  for (const char* name : LogNames)
    WriteFileBytes(ReferenceLog(name), ReadFileBytes(std::string(Destination) + "\\" + name));

  TDeinstall engine;
  ASSERT_EQ(engine.Open(std::string(Destination) + "\\uninst.log"), 0);
  engine.ReadFacts();
  engine.Run(LookUpMachine());
}

// ---- In the WoW64 prefix ----------------------------------------------------------

namespace {

// The product's keys and values as the 64-bit side sees them: under
// Wow6432Node, where the 32-bit programs' HKLM\Software is.
struct TViewEntry {
  const char* Key;    // below HKLM\Software
  const char* Value;  // null: the key itself
};
const TViewEntry ProductEntries[] = {
    {"Microsoft\\Windows\\CurrentVersion\\Uninstall\\zorvane", "UninstallString"},
    {"Quorvelworks\\Zorvane", "RootDir"},
    {"Microsoft\\Windows\\Help", "zorvane.hlp"},
    {"Microsoft\\Windows\\Help", "zorvane.cnt"},
};

bool In64BitView(const std::string& key, const char* value) {
  TRegKey k;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, k.Out()) != ERROR_SUCCESS)
    return false;
  return !value || RegQueryValueExA(k.Get(), value, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// A process that another one started (unqnw.exe, started by Add/Remove
// Programs), ended at the end if it still runs.
class TOpenedProcess {
public:
  explicit TOpenedProcess(DWORD id)
      : Process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id)) {}
  ~TOpenedProcess() {
    if (Process && WaitForSingleObject(Process.Get(), 0) == WAIT_TIMEOUT) {
      TerminateProcess(Process.Get(), 99);
      WaitForSingleObject(Process.Get(), 5000);
    }
  }
  bool Valid() const { return Process.Valid(); }
  std::string Image() const {
    char path[MAX_PATH] = "";
    DWORD size = sizeof path;
    return QueryFullProcessImageNameA(Process.Get(), 0, path, &size) ? path : "";
  }
  // The exit code, or -2 when it has not ended in time.
  int Wait(DWORD timeoutMs) {
    if (!WaitUntil([&] { return WaitForSingleObject(Process.Get(), 0) == WAIT_OBJECT_0; }, timeoutMs)) return -2;
    DWORD code = 0;
    GetExitCodeProcess(Process.Get(), &code);
    return static_cast<int>(code);
  }

private:
  THandle Process;
};

}  // namespace

using Wow64 = Wow64Run;

TEST_F(Wow64, AUserInstallsAndAddRemoveProgramsRemoves) {
  ASSERT_TRUE(RunsUnderWow64()) << "not a WoW64 prefix";
  ASSERT_EQ(MachineOf(NativeUninstaller), 0x8664) << NativeUninstaller;
  std::string reference[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(FileExists(ReferenceLog(LogNames[i]))) << "made by the 32-bit run first";
    reference[i] = ReadFileBytes(ReferenceLog(LogNames[i]));
  }
  const TSnapshot before = Watched(Top).Take();

  // The six pages, as a user goes through them.
  ASSERT_NO_FATAL_FAILURE(InstallAsProposed(Destination));

  // The logs of the 32-bit prefix, byte for byte.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(ReadFileBytes(std::string(Destination) + "\\" + LogNames[i]), reference[i]) << LogNames[i];
  // The 32-bit views: the registry's Wow6432Node, and the system folder of
  // the 32-bit programs (syswow64) for the runtime packages.
  for (const TViewEntry& e : ProductEntries) {
    EXPECT_TRUE(In64BitView(std::string("Software\\Wow6432Node\\") + e.Key, e.Value)) << e.Key << " " << e.Value;
    EXPECT_FALSE(In64BitView(std::string("Software\\") + e.Key, e.Value)) << e.Key << " " << e.Value;
  }
  for (const char* package : {"zorv50.bpl", "zorv60.bpl"}) {
    EXPECT_TRUE(FileExists(std::string("C:\\windows\\syswow64\\") + package)) << package;
    EXPECT_FALSE(FileExists(std::string("C:\\windows\\sysnative\\") + package)) << package;
  }

  // Add/Remove Programs lists it and starts its uninstaller on its log.
  std::string listed;
  ASSERT_EQ(RunProcessOutput(std::string(NativeUninstaller) + " --list", "", listed), 0);
  EXPECT_NE(listed.find(Listed), std::string::npos) << listed;
  TProcess remover;
  ASSERT_TRUE(remover.Start(std::string(NativeUninstaller) + " --remove zorvane"));
  HWND dialog = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (dialog = FindTopWindow(UninstallTitle)) != nullptr; }, 20000));
  DWORD unqnwId = 0;
  GetWindowThreadProcessId(dialog, &unqnwId);
  TOpenedProcess unqnw(unqnwId);
  ASSERT_TRUE(unqnw.Valid());
  // The dialog is the copy's, which the uninstaller started from the
  // destination runs from a folder of its own in the temporary-files
  // folder.
  EXPECT_NE(LowerCase(unqnw.Image()).find("\\zvu-"), std::string::npos) << unqnw.Image();
  HWND start = GetDlgItem(dialog, IDC_UNINSTALL_START);
  ASSERT_TRUE(IsWindowVisible(start) && IsWindowEnabled(start));
  PostMessageA(start, BM_CLICK, 0, 0);
  EXPECT_EQ(unqnw.Wait(60000), 0);
  EXPECT_EQ(remover.Wait(20000), 0);

  // The entry is gone, and so is everything else but what any removal
  // leaves: the help index caches (the help system builds them anew).
  ASSERT_EQ(RunProcessOutput(std::string(NativeUninstaller) + " --list", "", listed), 0);
  EXPECT_EQ(listed.find("zorvane|||"), std::string::npos) << listed;
  EXPECT_EQ(TSnapshot::Diff(before, Watched(Top).Take()),
            LeftInIdes());
}
