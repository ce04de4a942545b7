/*
 * Installs, removes and watches the product on behalf of tests. An installation runs either inside
 * the test process, through the script itself, or as a separate setup program whose wizard is
 * driven from outside. The cleaning functions take registry entries and files away again, so that
 * a later test does not meet them. A snapshot starts as a list of keys and folders, Take reads
 * their contents into a map from name to value, and the Diff functions compare such maps. The
 * uninstaller is run as a process of its own and answered through its windows.
 */
#include "tests/support/ZInstall.h"

#include <gtest/gtest.h>

#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "script/UScript.h"
#include "tests/support/ZScriptReport.h"
#include "tests/support/ZTest.h"
#include "uninstall/UUninstallIds.h"

namespace ztest {

// Builds the choice from what is detected on this machine and the previous selection, then lets
// CollectSelection apply the check marks. Each bit of selectedItems stands for one check mark:
// with 6, an item whose ItemBit is 4 is checked and one whose ItemBit is 8 is not.
TChoice ChoiceOf(const std::string& rootPath, int32_t selectedItems) {
  TChoice choice;
  choice.ProposedProducts = ApplyPreviousSelection(DetectProducts()).ProposedProducts;
  bool checked[InstallItemCount];
  for (int i = 0; i < InstallItemCount; ++i) checked[i] = (InstallItemTable[i].ItemBit & selectedItems) != 0;
  CollectSelection(checked, choice);
  choice.RootPath = rootPath;
  return choice;
}

std::map<int, int32_t> RunInstallation(const std::string& rootPath, int32_t selectedItems, bool copyOnly) {
  TRecordingReport report;
  {
    // The inner block ends the script's life before the failures are copied out; the report is
    // declared outside it and outlives the script.
    TScript script(ChoiceOf(rootPath, selectedItems), LookUpMachine(), copyOnly);
    RunWholeScript(script, report);
  }
  return report.Failures;
}

std::vector<int> RunningItems(int32_t items, int32_t products) {
  std::vector<int> running;
  // The position in ScriptItems comes from the item's address, so the callback must receive a
  // reference to the table's own element; a copy would give a meaningless index.
  ForEachSelectedItem(ScriptItems, ScriptItemCount, items, products,
                      [&](const TScriptItem& item) { running.push_back(static_cast<int>(&item - ScriptItems)); });
  return running;
}

namespace {

const std::string AnotherEntry = UninstallEntryKey("ztest-another");
constexpr char AnotherHelp[] = "ztest-another.hlp";

}  // namespace

TAnotherProgram::TAnotherProgram() {
  // The second value is written only if the first one was, so Registered is true only when both
  // are there.
  Registered = WriteRegString(HKEY_LOCAL_MACHINE, AnotherEntry, "DisplayName", "Another program") &&
               WriteRegString(HKEY_LOCAL_MACHINE, WindowsHelpKey, AnotherHelp, "C:\\Another");
}

// Removes both entries whatever Registered says, so a registration that stopped half way is
// cleaned up too. The help key itself stays, even if this was its last value.
TAnotherProgram::~TAnotherProgram() {
  DeleteKeyTree(HKEY_LOCAL_MACHINE, AnotherEntry);
  DeleteRegValue(HKEY_LOCAL_MACHINE, WindowsHelpKey, AnotherHelp);
}

void RemoveProductRegistration() {
  DeleteKeyTree(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName));
  DeleteKeyTree(HKEY_LOCAL_MACHINE, ProductRegKey);
  // RegDeleteKeyA refuses a key that still has subkeys. The result is ignored, since a key that
  // stays or was never there is no error here.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Quorvelworks");  // only when nothing else is left in it
  DeleteRegValue(HKEY_LOCAL_MACHINE, WindowsHelpKey, "zorvane.hlp");
  DeleteRegValue(HKEY_LOCAL_MACHINE, WindowsHelpKey, "zorvane.cnt");
  // The help key as a new prefix has it: not there, unless another
  // program's help is registered in it.
  if (IsEmptyRegKey(HKEY_LOCAL_MACHINE, WindowsHelpKey)) DeleteKeyTree(HKEY_LOCAL_MACHINE, WindowsHelpKey);
}

// A file that does not exist is no error, so this can run whether or not an installation came
// before it. The test for an empty key has to follow the loop, because a count still standing in
// the key would keep it.
void RemoveRuntimePackages() {
  for (const TIdeDescriptor& ide : IdeDescriptors) {
    if (!ide.RuntimePackage) continue;
    const std::string package = FixedFolder(bfSystem) + "\\" + ide.RuntimePackage;
    for (const std::string& file : {package, StagingPath(package)}) DeleteFileA(file.c_str());
    WriteSharedCount(package, 0);
  }
  // The counts' key as a new prefix has it: not there, unless another
  // program's counts are in it.
  if (IsEmptyRegKey(HKEY_LOCAL_MACHINE, SharedDllsKey)) DeleteKeyTree(HKEY_LOCAL_MACHINE, SharedDllsKey);
}

void RemoveInstallationTraces() {
  RemoveProductRegistration();
  RemoveRuntimePackages();
}

// The caller owns both objects and must look at the result, as ADD_FAILURE does not end the test.
// When no wizard is found, the started process is still held by setup. The program's path is
// quoted here, but arguments is appended as it is, so the caller quotes what contains blanks.
bool StartWizard(TProcess& setup, TWizardDriver& wizard, const std::string& arguments) {
  std::string command = "\"" + BinDir() + "\\pkgsetup.exe\"";
  if (!arguments.empty()) command += " " + arguments;
  if (!setup.Start(command)) {
    ADD_FAILURE() << "pkgsetup.exe did not start: " << command;
    return false;
  }
  if (!wizard.Attach(setup.Id())) {
    ADD_FAILURE() << "no wizard window";
    return false;
  }
  return true;
}

// Failed names the first step that did not succeed and is empty after a complete run. ExitCode is
// taken from the process only once the finish page was reached and its button clicked, so it means
// nothing while Failed is set.
TWizardInstallation InstallThroughWizard(const std::string& folder) {
  TWizardInstallation installation;
  TProcess setup;  // ended at the end if it still runs
  TWizardDriver wizard;
  if (!StartWizard(setup, wizard)) {
    installation.Failed = "starting the wizard";
    return installation;
  }
  installation.Failed = wizard.StartInstallation(folder, &installation.Proposal);
  if (!installation.Failed.empty()) return installation;
  installation.Run = wizard.RunToFinish(300000);
  if (!installation.Run.Finished) installation.Failed = "the finish page";
  else if (!wizard.Click(IDCANCEL)) installation.Failed = "Finish";
  else installation.ExitCode = setup.Wait(20000);
  return installation;
}

namespace {

std::string RootName(HKEY root) {
  return root == HKEY_LOCAL_MACHINE ? "HKLM" : root == HKEY_CURRENT_USER ? "HKCU" : "HKEY";
}

// Adds a key, its values and, by recursion, its subkeys. A key that cannot be opened adds nothing,
// which is how a missing key differs from an empty one.
void ReadKey(HKEY root, const std::string& key, std::map<std::string, std::string>& items) {
  HKEY k;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return;
  items[RootName(root) + "\\" + key] = "<key>";
  char name[16384];
  for (DWORD i = 0;; ++i) {
    DWORD nameSize = sizeof name, type = 0, dataSize = 0;
    if (RegEnumValueA(k, i, name, &nameSize, nullptr, &type, nullptr, &dataSize) != ERROR_SUCCESS) break;
    std::string data(dataSize, '\0');
    // The first call has replaced the buffer size by the name's length without its terminator. For
    // a value called Path that is 4, too small for the second call, which needs room for 5.
    nameSize = sizeof name;
    RegEnumValueA(k, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &dataSize);
    data.resize(dataSize);
    // The doubled backslash keeps a value X apart from a subkey X of the same key. The type stands
    // before the data, so a change from REG_SZ to REG_EXPAND_SZ with the same bytes still shows,
    // as 1: against 2:.
    items[RootName(root) + "\\" + key + "\\\\" + name] = std::to_string(type) + ":" + data;
  }
  std::vector<std::string> subkeys;
  for (DWORD i = 0;; ++i) {
    DWORD nameSize = sizeof name;
    if (RegEnumKeyExA(k, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subkeys.push_back(name);
  }
  // The names were collected first so that the key can be closed before the recursion: only one
  // key is open at a time, however deep the tree.
  RegCloseKey(k);
  for (const std::string& sub : subkeys) ReadKey(root, key + "\\" + sub, items);
}

// Stores each file's whole contents under its path, so a change that keeps size and time is
// noticed too. Subfolders are read after the search handle is closed.
void ReadFolder(const std::string& folder, std::map<std::string, std::string>& items) {
  WIN32_FIND_DATAA entry;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &entry);
  if (h == INVALID_HANDLE_VALUE) return;
  items[folder] = "<folder>";
  std::vector<std::string> folders;
  do {
    std::string name = entry.cFileName;
    if (name == "." || name == "..") continue;
    std::string path = folder + "\\" + name;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) folders.push_back(path);
    else items[path] = ReadFileBytes(path);
  } while (FindNextFileA(h, &entry));
  FindClose(h);
  for (const std::string& sub : folders) ReadFolder(sub, items);
}

}  // namespace

TSnapshot& TSnapshot::Key(HKEY root, const std::string& key) {
  Keys.emplace_back(root, key);
  return *this;
}

TSnapshot& TSnapshot::Folder(const std::string& folder) {
  Folders.push_back(folder);
  return *this;
}

// Copies the list of keys and folders and reads them afresh, leaving this object unchanged. One
// watch can therefore be taken before and after a run, and a taken snapshot can be taken again.
TSnapshot TSnapshot::Take() const {
  TSnapshot taken = *this;
  taken.Items.clear();
  for (const auto& [root, key] : Keys) ReadKey(root, key, taken.Items);
  for (const std::string& folder : Folders) ReadFolder(folder, taken.Items);
  return taken;
}

std::string TSnapshot::Diff(const TSnapshot& before, const TSnapshot& after) {
  std::string lines;
  for (const auto& [name, value] : before.Items) {
    auto found = after.Items.find(name);
    if (found == after.Items.end()) lines += "- " + name + "\n";
    else if (found->second != value) lines += "~ " + name + "\n";
  }
  for (const auto& [name, value] : after.Items)
    if (!before.Items.count(name)) lines += "+ " + name + "\n";
  return lines;
}

// Lists what in after matches neither before nor normal, so a state that is partly undone passes.
// If a file was absent before and normally holds A, then absent and A are both accepted, while B
// gives a + line. The sign is relative to before, except that anything absent from after gets a
// minus.
std::string TSnapshot::DiffBeyond(const TSnapshot& before, const TSnapshot& normal, const TSnapshot& after) {
  auto valueIn = [](const TSnapshot& s, const std::string& name, std::string& value) {
    auto found = s.Items.find(name);
    if (found == s.Items.end()) return false;
    value = found->second;
    return true;
  };
  std::map<std::string, char> names;
  for (const TSnapshot* s : {&before, &normal, &after})
    for (const auto& item : s->Items) names[item.first];
  std::string lines;
  for (const auto& entry : names) {
    const std::string& name = entry.first;
    std::string was, normally, now;
    bool inBefore = valueIn(before, name, was), inNormal = valueIn(normal, name, normally),
         inAfter = valueIn(after, name, now);
    // Presence is compared as well as the value, because an empty file and a missing one both give
    // an empty string here.
    if ((inAfter == inBefore && now == was) || (inAfter == inNormal && now == normally)) continue;
    lines += (!inAfter ? "- " : inBefore ? "~ " : "+ ") + name + "\n";
  }
  return lines;
}

TSnapshot TSnapshot::Without(const std::string& folder) const {
  TSnapshot kept = *this;
  // With the backslash at its end, the prefix for C:\A matches C:\A\x but not C:\AB. Only the
  // items are filtered: Take on the result would read the folder again.
  const std::string inside = folder + "\\";
  for (auto at = kept.Items.begin(); at != kept.Items.end();) {
    if (at->first == folder || at->first.compare(0, inside.size(), inside) == 0) at = kept.Items.erase(at);
    else ++at;
  }
  return kept;
}

TSnapshot InstallationWatch(const std::vector<std::string>& folders) {
  TSnapshot s;
  s.Key(HKEY_LOCAL_MACHINE, "Software\\Borland")
      .Key(HKEY_LOCAL_MACHINE, "Software\\Quorvelworks")
      .Key(HKEY_LOCAL_MACHINE, UninstallListKey)
      .Key(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\Help")
      .Key(HKEY_LOCAL_MACHINE, SharedDllsKey)
      .Key(HKEY_CURRENT_USER, "Software\\Borland");
  for (const std::string& folder : folders) s.Folder(folder);
  return s;
}

namespace {

constexpr char UninstallTitle[] = "Uninstall for Zorvane component v" ZORV_VERSION_TEXT;
constexpr char UninstallErrorCaption[] = "Unistall error";

}  // namespace

// Prefers the uninstall command in the registry, falls back to the build's own uninstaller if only
// the log is there, and otherwise returns without starting anything.
TLeftRemoval RemoveWhatIsLeft(const std::string& folder) {
  TLeftRemoval removal;
  const std::string log = folder + "\\uninst.log";
  std::string command;
  if (ReadRegString(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName), "UninstallString", command)) {
    removal.Way = TLeftRemoval::rwEntry;
  } else if (FileExists(log)) {
    removal.Way = TLeftRemoval::rwBuild;
    command = "\"" + BinDir() + "\\unqnw.exe\" \"" + log + "\"";
  } else {
    return removal;
  }
  TProcess program;
  if (!program.Start(command)) {
    ADD_FAILURE() << "cannot start " << command;
    removal.Exit = -1;
    return removal;
  }
  HWND dialog = nullptr, box = nullptr;
  // Either window may come up, so the wait ends with the first one seen. Both are looked for under
  // #32770, the system's dialog class, which message boxes share.
  WaitUntil([&] {
    dialog = FindProcessWindow(program.Id(), UninstallTitle, "#32770");
    box = FindProcessWindow(program.Id(), UninstallErrorCaption, "#32770");
    return dialog || box;
  }, 20000);
  if (box) {
    removal.Box = MessageBoxText(box);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  } else if (dialog) {
    HWND start = GetDlgItem(dialog, IDC_UNINSTALL_START);
    // The click is posted because a sent BM_CLICK would return only after the button's handler had
    // finished.
    if (IsWindowVisible(start) && IsWindowEnabled(start)) PostMessageA(start, BM_CLICK, 0, 0);
    else ADD_FAILURE() << "the uninstaller's Start button cannot be clicked";
    // A replay that left something says so until Close is clicked.
    HWND close = GetDlgItem(dialog, IDC_UNINSTALL_CANCEL);
    // The process may end by itself, after which there is no caption left to read; for that reason
    // Running is asked first.
    WaitUntil([&] { return !program.Running() || (WindowText(close) == "&Close" && IsWindowEnabled(close)); },
              120000);
    if (program.Running()) {
      removal.Left = WindowText(GetDlgItem(dialog, IDC_UNINSTALL_TEXT));
      PostMessageA(close, BM_CLICK, 0, 0);
    }
  } else {
    ADD_FAILURE() << "neither the uninstaller's dialog nor its error box showed: " << command;
  }
  removal.Exit = program.Wait(120000);
  return removal;
}

}  // namespace ztest
