// A removal leaves the PC as it was: the whole file tree of drive C: and
// the whole registry (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_USERS)
// before an installation through the built programs and after its removal
// and the next restart (wineboot -r) are the same, but for the help index
// caches that the installation deletes (the help system builds them anew).
// Installed through the wizard and with /SILENT, into a folder whose
// parents it makes, into all three of the stand-ins and into one; removed
// through Add/Remove Programs' command and the uninstaller's dialog,
// through the quiet command run by cmd /c, and by a re-installation into
// another folder, whose own removal follows. The program that was started
// ends only after the removal is done, with the removal's code.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "UVersion.h"
#include "common/UHandles.h"
#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UConst.h"
#include "tests/support/ZInstall.h"
#include "tests/support/ZTest.h"
#include "tests/support/ZThreeIdes.h"
#include "uninstall/UUninstallIds.h"

using namespace ztest;

namespace {

const char UninstallTitle[] = "Uninstall for Zorvane component v" ZORV_VERSION_TEXT;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Each file (its size, and outside the Windows folder a hash of its
// content) and each folder of a tree, and each registry key and value.
using TState = std::map<std::string, std::string>;

std::string Hash(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return std::to_string(h);
}

// What Wine itself changes in a prefix while programs run, whatever they do;
// nothing of it is written by either program:
// - the pending renames of the restart, which wineboot -r carries out and
//   empties (what a removal leaves for the restart is checked by its
//   result on the files);
// - the key "Temporary System Parameters" that Wine's user32 makes in the
//   user's registry when a program first shows windows in the session;
// - the value "Users" ("%SystemDrive%\Users") that Wine's shell32 writes
//   into HKLM\...\CurrentVersion when a program first asks it for the
//   known folder of the user profiles (the wizard's folder rules do);
// - the keys of a display adapter, Video\{<GUID>}\... under
//   HKLM\System\CurrentControlSet\Control, that Wine's desktop writes for
//   each desktop it makes, also the one that wineboot -r starts anew.
bool IsWineNoise(const std::string& name) {
  static const char* const exact[] = {
      "HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\PendingFileRenameOperations",
      "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Users",
  };
  for (const char* noise : exact)
    if (LowerCase(name) == LowerCase(noise)) return true;
  return name.find("\\Software\\Wine\\Temporary System Parameters\\") != std::string::npos ||
         LowerCase(name).rfind("hklm\\system\\currentcontrolset\\control\\video\\{", 0) == 0;
}

void AddTree(const std::string& folder, TState& state, bool hashContent) {
  WIN32_FIND_DATAA entry;
  HANDLE found = FindFirstFileA((folder + "\\*").c_str(), &entry);
  if (found == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = entry.cFileName;
    if (name == "." || name == "..") continue;
    std::string path = folder + "\\" + name;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      state[path] = "<folder>";
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        AddTree(path, state, hashContent && LowerCase(path) != "c:\\windows");
    } else {
      std::string size = std::to_string(entry.nFileSizeLow);
      state[path] = hashContent && entry.nFileSizeLow < (8u << 20) ? size + " " + Hash(ReadFileBytes(path)) : size;
    }
  } while (FindNextFileA(found, &entry));
  FindClose(found);
}

void AddKey(HKEY root, const std::string& shown, const std::string& path, TState& state) {
  TRegKey key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.Out()) != ERROR_SUCCESS) return;
  std::string here = shown + (path.empty() ? "" : "\\" + path);
  state[here + "\\"] = "<key>";
  for (DWORD i = 0;; ++i) {
    char name[16384];
    DWORD nameSize = sizeof name, type = 0, dataSize = 0;
    if (RegEnumValueA(key.Get(), i, name, &nameSize, nullptr, &type, nullptr, &dataSize) != ERROR_SUCCESS) break;
    std::string data(dataSize, '\0');
    nameSize = sizeof name;
    RegEnumValueA(key.Get(), i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data.empty() ? nullptr : &data[0]),
                  &dataSize);
    state[here + "\\" + name] = std::to_string(type) + ":" + Hash(data);
  }
  std::vector<std::string> subkeys;
  for (DWORD i = 0;; ++i) {
    char name[512];
    DWORD size = sizeof name;
    if (RegEnumKeyExA(key.Get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subkeys.push_back(name);
  }
  for (const std::string& sub : subkeys) AddKey(root, shown, path.empty() ? sub : path + "\\" + sub, state);
}

TState MachineState() {
  TState state;
  AddTree("C:", state, true);
  AddKey(HKEY_LOCAL_MACHINE, "HKLM", "", state);
  AddKey(HKEY_CURRENT_USER, "HKCU", "", state);
  AddKey(HKEY_USERS, "HKU", "", state);
  return state;
}

// The entries that differ, one a line, Wine's own noise left out.
std::string StateDiff(const TState& before, const TState& after) {
  std::string diff;
  for (const auto& [name, value] : before) {
    if (IsWineNoise(name)) continue;
    auto it = after.find(name);
    if (it == after.end()) diff += "- " + name + "\n";
    else if (it->second != value) diff += "~ " + name + "\n";
  }
  for (const auto& [name, value] : after)
    if (!IsWineNoise(name) && before.find(name) == before.end()) diff += "+ " + name + "\n";
  return diff;
}

void Restart() { ASSERT_EQ(RunProcess(Quoted(FixedFolder(bfSystem) + "\\wineboot.exe") + " -r", "", 120000), 0); }

enum TInstallWay { iwWizard, iwSilent };
enum TRemoveWay { rwDialog, rwQuietCommand, rwReinstallElsewhere };

struct TMachineCase {
  const char* What;
  TInstallWay Install;
  const char* Folder;  // below the test's folder
  const char* Items;   // /ITEMS= for /SILENT; null: as proposed
  TRemoveWay Remove;
};

class Machine : public TThreeIdeTest, public testing::WithParamInterface<TMachineCase> {
protected:
  void SetUp() override {
    TestFolder = "C:\\ztest-machine";
    TThreeIdeTest::SetUp();
  }

  static std::string Entry(const char* value) {
    std::string text;
    EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName), value, text)) << value;
    return text;
  }

  void InstallSilently(const std::string& folder, const char* items) {
    std::string line = Quoted(BinDir() + "\\pkgsetup.exe") + " /SILENT " + Quoted("/DIR=" + folder);
    if (items) line += std::string(" /ITEMS=") + items;
    ASSERT_EQ(RunProcess(line, "", 300000), 0);
  }

  // Add/Remove Programs' command, and Start in the uninstaller's dialog:
  // the program that was started ends after the removal, with its code.
  void RemoveThroughTheDialog(const std::string& folder) {
    TProcess started;
    ASSERT_TRUE(started.Start(Entry("UninstallString")));
    HWND dialog = WaitProcessWindow(started.Id(), UninstallTitle, 20000);
    ASSERT_NE(dialog, nullptr);
    HWND start = GetDlgItem(dialog, IDC_UNINSTALL_START);
    ASSERT_TRUE(IsWindowVisible(start) && IsWindowEnabled(start));
    PostMessageA(start, BM_CLICK, 0, 0);
    EXPECT_EQ(started.Wait(120000), 0);
    EXPECT_FALSE(DirExists(folder)) << "gone when the started program ended";
  }

  // The quiet command as deployment tools run it, through cmd /c.
  static void RemoveThroughCmd(const std::string& folder) {
    std::string quiet = Entry("QuietUninstallString");
    EXPECT_EQ(RunProcess(Quoted(FixedFolder(bfSystem) + "\\cmd.exe") + " /c \"" + quiet + "\"", "", 300000), 0);
    EXPECT_FALSE(DirExists(folder)) << "gone when the started program ended";
  }
};

TEST_P(Machine, ARemovalLeavesThePcAsItWas) {
  const TMachineCase& c = GetParam();
  const std::string folder = TestFolder + "\\" + c.Folder;
  ASSERT_NO_FATAL_FAILURE(Restart());
  const TState before = MachineState();

  if (c.Install == iwWizard) ASSERT_NO_FATAL_FAILURE(InstallAsProposed(folder));
  else ASSERT_NO_FATAL_FAILURE(InstallSilently(folder, c.Items));
  ASSERT_TRUE(DirExists(folder));

  switch (c.Remove) {
    case rwDialog: ASSERT_NO_FATAL_FAILURE(RemoveThroughTheDialog(folder)); break;
    case rwQuietCommand: ASSERT_NO_FATAL_FAILURE(RemoveThroughCmd(folder)); break;
    case rwReinstallElsewhere: {
      const std::string other = TestFolder + "\\Elsewhere\\Zorvane";
      ASSERT_NO_FATAL_FAILURE(InstallSilently(other, c.Items));
      EXPECT_FALSE(DirExists(folder)) << "the previous installation is removed first";
      ASSERT_NO_FATAL_FAILURE(RemoveThroughCmd(other));
      break;
    }
  }
  ASSERT_NO_FATAL_FAILURE(Restart());
  // The help index caches of the IDEs it went into, which the help system
  // builds anew.
  std::string expected = c.Items ? "- " + D5->HelpFile("delphi5.gid") + "\n" : LeftInIdes();
  EXPECT_EQ(StateDiff(before, MachineState()), expected);
}

// clang-format off
const TMachineCase Cases[] = {
  // what                                          install    folder                 items      removal
  {"WizardAllThreeThroughTheDialog",               iwWizard,  "Zorvane",             nullptr,   rwDialog},
  {"SilentOneIdeThroughTheQuietCommand",           iwSilent,  "Zorvane",             "delphi5", rwQuietCommand},
  {"SilentMadeParentsByAReinstallationElsewhere",  iwSilent,  "P1\\P2\\Zorvane",     nullptr,   rwReinstallElsewhere},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Ways, Machine, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<TMachineCase>& p) { return std::string(p.param.What); });

}  // namespace
