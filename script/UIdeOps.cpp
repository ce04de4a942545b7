// The IDE integration operations of the script runner: building packages
// with each IDE's own tools, registering them, the library search path, the
// help configuration, the Windows help registration, the product key and
// the Add/Remove Programs entry.

#include <algorithm>
#include <vector>

#include "common/UHandles.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/URunningIde.h"
#include "ide/UConst.h"
#include "script/UOpcodeRules.h"
#include "script/UScript.h"
#include "script/UScriptLog.h"
#include "undo/UDeinstall.h"
#include "undo/USystemFolders.h"


namespace {

// "Standard edition of Zorvane component v1.19": the data of a package's
// Known Packages value.
std::string PackageDescription() {
  return EditionOfProduct(CapitaliseFirst(EditionLabel), ProductTitle, ProductVersion);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A path in double quotes when it holds a blank.
std::string QuotedIfBlank(const std::string& path) {
  return path.find(' ') == std::string::npos ? path : Quoted(path);
}

// A path of the Add/Remove Programs commands, which deployment tools often
// run through a command interpreter: in double quotes when it holds a blank
// or a character that the interpreter would take as an operator, an escape
// or a separator, so that a folder name can never run another command.
std::string QuotedForCommand(const std::string& path) {
  return path.find_first_of(" &|<>^(),;=!") == std::string::npos ? path : Quoted(path);
}

// 1 + the position of the lowest set bit (bit 0 gives 1).
int LowestBitRow(int32_t bits) {
  int row = 1;
  for (uint32_t b = static_cast<uint32_t>(bits); b && !(b & 1); b >>= 1) ++row;
  return row;
}

// Starts a command-line tool hidden in the current folder and waits for it
// to end; its exit code is not looked at. 0, or the error of CreateProcessA.
int32_t RunTool(const std::string& tool, const std::string& argument) {
  // The tool is named by its full path, also as the application name, so
  // that a blank in the IDE's folder can never start another program.
  std::string commandLine = Quoted(tool) + " " + QuotedIfBlank(argument);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessA(tool.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &info))
    return static_cast<int32_t>(GetLastError());
  THandle process(info.hProcess), thread(info.hThread);
  WaitForSingleObject(process.Get(), INFINITE);
  return 0;
}

// Adds folder to the current product's search path in the user registry
// root unless it is there already (in any letter case, or as part of a
// longer entry). The log line is appended to message after separator once
// the path could be read. 0, -2 when the path cannot be read, -3 when it
// cannot be written.
int32_t AddToSearchPath(HKEY root, const TBorlandProduct& row, const std::string& folder,
                        const char* separator, std::string& message) {
  std::string list;
  if (!ReadRegString(root, row.LibraryKey(), row.SearchPathValue(), list)) return -2;
  message += std::string(separator) + "Adding search path: " + folder;
  if (FindText(LowerCase(list), LowerCase(folder)) > 0) {
    message += LogAlready;
    return 0;
  }
  if (!list.empty() && list.back() != ';') list += ';';
  list += folder;
  if (!WriteRegString(root, row.LibraryKey(), row.SearchPathValue(), list)) return -3;
  message += LogSuccess;
  return 0;
}

// The undo log's path: the last argument of an uninstall command, the text
// between its last pair of double quotes or, unquoted, after its last blank.
// Empty when there is none, or when it is longer than any path can be.
std::string UninstallLogPath(std::string command) {
  std::size_t p;
  if (!command.empty() && command.back() == '"') {
    command.pop_back();
    p = LastCharPos(command, '"');
  } else {
    p = LastCharPos(command, ' ');
  }
  std::string path = p ? command.substr(p) : std::string();
  return path.size() <= MaxPathLength ? path : std::string();
}

// message with its "...Fail" ending; the error as the item's code.
int32_t Failed(std::string& message, DWORD error) {
  message += LogFail;
  return static_cast<int32_t>(error ? error : ERROR_GEN_FAILURE);
}

// Whether the uninstaller in the destination folder is whole: a copy that
// failed leaves none, and a program without its version information is no
// uninstaller to register.
bool UninstallerPresent(const std::string& path) {
  DWORD ms = 0, ls = 0;
  return GetFileVersion(path, ms, ls);
}

// The size of payload resource n, 0 when the program has none.
DWORD PayloadSize(int32_t n) {
  HRSRC info = FindResourceA(nullptr, MAKEINTRESOURCEA(n), "ZORVANE");
  return info ? SizeofResource(nullptr, info) : 0;
}

// Today as the Apps list reads "InstallDate": yyyymmdd.
std::string InstallDateText() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char text[16];
  wsprintfA(text, "%04u%02u%02u", static_cast<unsigned>(now.wYear), static_cast<unsigned>(now.wMonth),
            static_cast<unsigned>(now.wDay));
  return text;
}

// The names of the files in folder, lower-cased; no folders.
std::vector<std::string> FileNamesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry;
  TFindHandle listing(FindFirstFileA((folder + "\\*").c_str(), &entry));
  if (!listing.Valid()) return names;
  do {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(LowerCase(entry.cFileName));
  } while (FindNextFileA(listing.Get(), &entry));
  return names;
}

std::string CurrentFolder() {
  char buf[MAX_PATH + 1] = "";
  DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

bool EndsWithCrLf(const std::string& text) {
  return text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
}

}  // namespace

int32_t TScript::OpCompilePackage() {
  const TScriptItem& item = CurrentItem();
  if (item.Value == 0) return -1;
  int index = LowestBitRow(item.Value);
  if (index > BorlandProductCount) return -2;
  // The IDE whose tools build the package is the one of the bit, whatever
  // the current product.
  const TBorlandProduct& row = FContext.Machine.Ides.Row(index);
  if (row.RootFolder.empty()) return ERROR_PATH_NOT_FOUND;  // no folder to find its tools in
  bool delphi = IsDelphiRow(index);
  std::string tool = row.RootFolder + (delphi ? "\\bin\\dcc32.exe" : "\\bin\\make.exe");
  std::string project = ItemPath(item), why;
  std::string folder = CurrentFolder();
  // The build writes its files where it runs: never through a link.
  if (DWORD code = CheckChange(bfRootPath, folder, why)) {
    Message = "Compiling package: " + project + LogFail + why;
    return static_cast<int32_t>(code);
  }
  if (DWORD error = RecordBuiltPackage()) {
    Message = "Writing undo log: " + UndoLogFile() + LogFail;
    return static_cast<int32_t>(error);
  }
  std::vector<std::string> before = FileNamesIn(folder);
  int32_t result = RunTool(tool, delphi ? project : "/f" + project);
  if (result != 0) return result;
  NoteBuiltFiles(folder, before);
  // Whether the build worked is for the siCheckFile item after it to say.
  Message = "Compiling package: " + project + LogSuccess;
  return 0;
}

void TScript::NoteBuiltFiles(const std::string& folder, const std::vector<std::string>& before) {
  // What a build wrote besides the package (a compiler's symbol and import
  // files) belongs to the installation too. No item names those files, and
  // they are known only once the build is over, so their records follow it.
  std::string root = CanonicalFolder(FContext.RootPath);
  std::string here = CanonicalFolder(folder);
  if (root.empty() || here.size() <= root.size() || here.compare(0, root.size() + 1, root + "\\") != 0) return;
  std::string relative = folder.substr(folder.size() - (here.size() - root.size() - 1));
  std::vector<std::string> named = BlockFilesIn(folder);
  for (const std::string& name : FileNamesIn(folder)) {
    if (std::find(before.begin(), before.end(), name) != before.end()) continue;
    std::string path = LowerCase(JoinPath(folder, name));
    if (std::find(named.begin(), named.end(), path) != named.end()) continue;  // its own item records it
    UndoLog.WriteBuiltFile(bfRootPath, JoinPath(relative, name));
  }
}

int32_t TScript::OpCheckFile() {
  std::string path = FullPath(FContext, CurrentItem());
  WIN32_FIND_DATAA found;
  TFindHandle search(FindFirstFileA(path.c_str(), &found));
  bool exists = search.Valid();
  Message = "Check file: " + path + LogOutcome(exists);
  return exists ? 0 : 1;
}

int32_t TScript::OpRegisterPackage() {
  const TBorlandProduct* row = CurrentRow(FContext);
  if (!row) return -1;
  std::string package = FullPath(FContext, CurrentItem());
  if (!WriteRegString(UserRoot, row->KnownPackagesKey(), package, PackageDescription())) return -1;
  Message = "Registering package: " + package + LogSuccess;
  return AddToSearchPath(UserRoot, *row, PackageSearchFolder(package), "\r\n", Message);
}

int32_t TScript::OpAddSearchPath() {
  const TBorlandProduct* row = CurrentRow(FContext);
  if (!row) return -2;
  return AddToSearchPath(UserRoot, *row, FullPath(FContext, CurrentItem()), "", Message);
}

int32_t TScript::OpAppendText() {
  const TScriptItem& item = CurrentItem();
  const TBorlandProduct* row = CurrentRow(FContext);
  std::string helpFile = row ? row->HelpFile(item.Value) : std::string();
  if (helpFile.empty()) return -1;  // an empty slot names no file to open
  std::string path = JoinPath(GetBaseFolder(FContext, item.Base), helpFile), why;
  Message = "Modifying file: " + path;
  // Appended in place: never to a file that a link leads to.
  if (DWORD code = CheckChange(item.Base, path, why)) {
    Message += LogFail + why;
    return static_cast<int32_t>(code);
  }

  // A running IDE may hold its help file open: that is reported with the
  // system's error, like every other failure to read or write it.
  TFileHandle file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return Failed(Message, GetLastError());
  std::string content;
  if (DWORD error = ReadOpenFile(file.Get(), content)) return Failed(Message, error);

  std::string text = ItemPath(item);
  // The search includes the text's leading CR LF, as the uninstaller's does.
  if (FindText(LowerCase(content), LowerCase(text)) > 0) {
    Message += LogAlready;
    return 0;
  }
  std::string line = text + "\r\n";
  if (EndsWithCrLf(content) && line.compare(0, 2, "\r\n") == 0) line.erase(0, 2);
  if (DWORD error = WriteAll(file.Get(), line.data(), line.size())) {
    // Nothing of the text may stay: a part of it would never be found and
    // removed again.
    TruncateFile(file.Get(), content.size());
    return Failed(Message, error);
  }
  Message += LogSuccess;
  return 0;
}

int32_t TScript::OpSetHelpFolder() {
  FContext.HelpFolder = FullPath(FContext, CurrentItem());
  return 0;
}

int32_t TScript::OpRegisterHelp() {
  std::string file = ItemPath(CurrentItem());
  bool written = WriteRegString(HKEY_LOCAL_MACHINE, WindowsHelpKey, file, FContext.HelpFolder);
  Message = "Registering windows help: " + file + LogOutcome(written);
  return written ? 0 : -1;
}

int32_t TScript::OpCreateRegKey() {
  const TScriptItem& item = CurrentItem();
  HKEY root = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<uint32_t>(item.Value)));
  CreateRegKey(root, ItemPath(item));
  return 0;
}

int32_t TScript::OpRegisterUninstall() {
  std::string name = std::string(CompanyName) + " " + ProductTitle + " v" + ProductVersion;
  std::string uninstaller = JoinPath(FContext.RootPath, "unqnw.exe");
  std::string log = QuotedForCommand(JoinPath(FContext.RootPath, "uninst.log"));
  std::string command = QuotedForCommand(uninstaller) + " " + log;
  std::string key = UninstallEntryKey(UninstallKeyName);
  // An entry whose uninstaller is missing, damaged or not this run's own copy
  // (its extraction failed) could never remove the installation: it is not
  // written.
  if (WriteFailed(uninstaller) || !UninstallerPresent(uninstaller)) {
    Message = std::string("Registering Uninstall: unqnw.exe") + LogFail;
    return ERROR_FILE_NOT_FOUND;
  }
  int32_t result = 0;
  if (!CreateRegKey(HKEY_LOCAL_MACHINE, key)) result = -1;
  if (result == 0 && !WriteRegString(HKEY_LOCAL_MACHINE, key, "DisplayName", name)) result = -2;
  if (result == 0 && !WriteRegString(HKEY_LOCAL_MACHINE, key, "UninstallString", command)) result = -3;
  // What the Apps list and deployment tools read besides: their outcome
  // changes neither the item's result nor its log line.
  if (result == 0) {
    std::string quiet = QuotedForCommand(uninstaller) + " /SILENT " + log;
    WriteRegString(HKEY_LOCAL_MACHINE, key, "DisplayVersion", ProductVersion);
    WriteRegString(HKEY_LOCAL_MACHINE, key, "Publisher", CompanyName);
    WriteRegString(HKEY_LOCAL_MACHINE, key, "InstallLocation", FContext.RootPath);
    WriteRegString(HKEY_LOCAL_MACHINE, key, "DisplayIcon", uninstaller);
    WriteRegString(HKEY_LOCAL_MACHINE, key, "URLInfoAbout", MakerWebPage);
    WriteRegString(HKEY_LOCAL_MACHINE, key, "InstallDate", InstallDateText());
    WriteRegDword(HKEY_LOCAL_MACHINE, key, "EstimatedSize", InstalledPayloadKB());
    WriteRegDword(HKEY_LOCAL_MACHINE, key, "NoModify", 1);
    WriteRegDword(HKEY_LOCAL_MACHINE, key, "NoRepair", 1);
    WriteRegString(HKEY_LOCAL_MACHINE, key, "QuietUninstallString", quiet);
  }
  Message = std::string("Registering Uninstall: unqnw.exe") + LogOutcome(result == 0);
  return result;
}

DWORD TScript::InstalledPayloadKB() const {
  // The payload files that the chosen items write; the packages built from
  // them are not known yet and are left out.
  uint64_t bytes = 0;
  ForEachSelectedItem(Items, Count, FContext.SelectedItems, FContext.SelectedProducts, [&](const TScriptItem& item) {
    if (WritesPayload(item.Opcode)) bytes += PayloadSize(item.Value);
  });
  return static_cast<DWORD>((bytes + 1023) / 1024);
}

std::string PreviousInstallationLog() {
  std::string key = UninstallEntryKey(UninstallKeyName);
  std::string name, command;
  if (!ReadRegString(HKEY_LOCAL_MACHINE, key, "DisplayName", name) ||
      !ReadRegString(HKEY_LOCAL_MACHINE, key, "UninstallString", command) || command.empty())
    return std::string();
  return UninstallLogPath(command);
}

std::vector<int32_t> IdesOfInstallation(int32_t selectedProducts) {
  std::vector<int32_t> rows = ProductRows(selectedProducts);
  std::string log = PreviousInstallationLog();
  TDeinstall previous;
  if (!log.empty() && previous.Open(log) == orAccepted) AddRows(rows, previous.LoggedProducts());
  return rows;
}

int32_t TScript::OpUninstallPrevious() {
  std::string log = PreviousInstallationLog();
  if (log.empty()) return 0;
  // The previous installation is reversed with its own log, everything
  // included (no keep mode), without a dialog. A missing or foreign log
  // leaves it in place.
  {
    TDeinstall previous;
    if (previous.Open(log) == 0 && previous.ReadFacts() == 0) {
      // A log that names no folder of its own could steer the removal
      // anywhere: such an installation is not removed, and nothing is
      // installed over it (the folder check refuses such a run first).
      if (previous.Destination(FContext.Machine).empty()) {
        FPreviousNotRemoved = true;
        return 0;
      }
      // On this run's machine: the IDEs it removes from are those it
      // installs into.
      previous.Run(FContext.Machine);
      FPreviousNotRemoved = previous.Outcome().Incomplete();
      FPreviousNeedsRestart = previous.Outcome().RestartNeeded();
      PreviousOwnFolders = previous.OwnFoldersLeft();
    }
  }
  Message += LogSuccess;
  return 0;
}
