// The programs on the oldest and on a current Windows: in a session where
// Wine reports Windows 10 and in one where it reports Windows XP (SP3),
// pkgsetup.exe driven through its wizard as a user beside stand-in Delphi 5,
// Delphi 6 and C++Builder 6 installs, Add/Remove Programs lists the product
// and removes it through unqnw.exe, and what stays is what any removal
// leaves. The run under XP writes the same logs, byte for byte, as the one
// under Windows 10.
//
// Two CTest entries run this program, each in its own session, which sets
// the Windows that Wine reports as winecfg does, in the registry value
// HKCU\Software\Wine "Version" (tools/wine-session.sh, ZORV_WINVER): the
// run's first session (win10) first, which leaves its logs in the build
// tree, then the XP session (winxp), which compares with them.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "UVersion.h"
#include "common/UHandles.h"
#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "setup/UControlIds.h"
#include "tests/support/ZInstall.h"
#include "tests/support/ZTest.h"
#include "tests/support/ZThreeIdes.h"
#include "uninstall/UUninstallIds.h"

using namespace ztest;

namespace {

// The Windows that the session has Wine report: "win10" or "winxp".
std::string SessionWindows() {
  char value[32] = "";
  DWORD size = sizeof value;
  TRegKey key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Wine", 0, KEY_READ, key.Out()) != ERROR_SUCCESS ||
      RegQueryValueExA(key.Get(), "Version", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS)
    return "";
  value[sizeof value - 1] = '\0';
  return value;
}

const char Top[] = "C:\\ztest-winver";
const char Destination[] = "C:\\ztest-winver\\My Zorvane";
const char* const LogNames[] = {"install.log", "uninst.log"};
std::string ReferenceLog(const char* name) { return BuildDir() + "\\winver-reference\\" + name; }

const char UninstallTitle[] = "Uninstall for Zorvane component v" ZORV_VERSION_TEXT;
const char Listed[] = "zorvane|||Quorvelworks Zorvane component v" ZORV_VERSION_TEXT;
const char Uninstaller[] = "C:\\windows\\system32\\uninstaller.exe";

// The version as Windows itself has it: RtlGetVersion answers without the
// compatibility adjustments that GetVersionEx makes for a program without
// a manifest.
std::string ReportedVersion() {
  using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  auto get = reinterpret_cast<TRtlGetVersion>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetVersion")));
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (!get || get(&info) != 0) return "?";
  return std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion);
}

class WindowsVersion : public TThreeIdeTest {
protected:
  WindowsVersion() { TestFolder = Top; }
};

}  // namespace

TEST_F(WindowsVersion, AUserInstallsAndAddRemoveProgramsRemoves) {
  const std::string windows = SessionWindows();
  ASSERT_TRUE(windows == "win10" || windows == "winxp") << "HKCU\\Software\\Wine Version: " << windows;
  ASSERT_EQ(ReportedVersion(), windows == "winxp" ? "5.1" : "10.0") << "the session's Windows";
  const TSnapshot before = Watched(Top).Take();

  // The six pages, as a user goes through them.
  ASSERT_NO_FATAL_FAILURE(InstallAsProposed(Destination));

  // Under Windows 10 the logs are kept; under XP they must be the same.
  for (const char* name : LogNames) {
    const std::string log = ReadFileBytes(std::string(Destination) + "\\" + name);
    ASSERT_FALSE(log.empty()) << name;
    if (windows == "win10") {
      MakeDirs(BuildDir() + "\\winver-reference");
      WriteFileBytes(ReferenceLog(name), log);
    } else {
      ASSERT_TRUE(FileExists(ReferenceLog(name))) << "made by the run under Windows 10 first";
      EXPECT_EQ(log, ReadFileBytes(ReferenceLog(name))) << name;
    }
  }

  // Add/Remove Programs lists it and starts its uninstaller on its log.
  std::string listed;
  ASSERT_EQ(RunProcessOutput(std::string(Uninstaller) + " --list", "", listed), 0);
  EXPECT_NE(listed.find(Listed), std::string::npos) << listed;
  TProcess remover;
  ASSERT_TRUE(remover.Start(std::string(Uninstaller) + " --remove zorvane"));
  HWND dialog = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (dialog = FindTopWindow(UninstallTitle)) != nullptr; }, 20000));
  DWORD unqnwId = 0;
  GetWindowThreadProcessId(dialog, &unqnwId);
  THandle unqnw(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, unqnwId));
  ASSERT_TRUE(unqnw.Valid());
  HWND start = GetDlgItem(dialog, IDC_UNINSTALL_START);
  ASSERT_TRUE(IsWindowVisible(start) && IsWindowEnabled(start));
  PostMessageA(start, BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return WaitForSingleObject(unqnw.Get(), 0) == WAIT_OBJECT_0; }, 60000));
  DWORD code = 99;
  GetExitCodeProcess(unqnw.Get(), &code);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(remover.Wait(20000), 0);

  // The entry is gone, and so is everything else but what any removal
  // leaves: the help index caches (the help system builds them anew).
  ASSERT_EQ(RunProcessOutput(std::string(Uninstaller) + " --list", "", listed), 0);
  EXPECT_EQ(listed.find("zorvane|||"), std::string::npos) << listed;
  EXPECT_EQ(TSnapshot::Diff(before, Watched(Top).Take()),
            LeftInIdes());
}
