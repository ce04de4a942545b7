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
#include "script/UOperations.h"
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

// How much of a failed build's output its error shows: its last lines,
// each cut to a width that a message box shows whole; the build log holds
// all of it.
constexpr std::size_t ToolLinesShown = 4;
constexpr std::size_t ToolLineWidth = 160;
// Of the output, only its end is read back for those lines.
constexpr DWORD ToolTailBytes = 8192;

// A handle that a started tool inherits.
SECURITY_ATTRIBUTES Inherited() {
  SECURITY_ATTRIBUTES attributes = {};
  attributes.nLength = sizeof attributes;
  attributes.bInheritHandle = TRUE;
  return attributes;
}

// The run's build log, open at its end for one build: made anew by the
// run's first build once its undo record is on the disk (so that the
// removal deletes it), appended to by the later ones. The tool gets it as
// its standard output and error alike: one file takes both in the order the
// tool writes them, and no pipe can fill up and stall the tool. Without it
// (it cannot be made) the build runs with its output going nowhere.
class TBuildLog {
public:
  // 0, or the error of writing the log's undo record: then nothing is built.
  DWORD Open(TOperationEnv& env) {
    bool first = !env.Outcome.BuildLogStarted;
    if (first) {
      if (DWORD error = env.UndoLog.WriteBuiltFile(bfRootPath, BuildLogName)) return error;
      env.Outcome.BuildLogStarted = true;
    }
    const std::string& root = env.Context.RootPath;
    FPath = JoinPath(root, BuildLogName);
    if (!LeadsInside(root, FPath)) return 0;  // never written through a link
    SECURITY_ATTRIBUTES inherit = Inherited();
    // Opened to append only: every write, the tool's and this program's,
    // goes to the end, wherever the handle's position is. Shared for
    // writing, in case a process that the last tool left behind still holds
    // the handle it inherited (see ~TBuildLog).
    File.Reset(CreateFileA(FPath.c_str(), GENERIC_READ | FILE_APPEND_DATA | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           first ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return 0;
  }
  HANDLE Handle() const { return File.Get(); }
  bool Valid() const { return File.Valid(); }
  const std::string& Path() const { return FPath; }

  void Write(const std::string& text) {
    if (File) WriteAll(File.Get(), text.data(), text.size());
  }
  // Where the next output goes: the start of a build's own.
  LONGLONG Position() const {
    LARGE_INTEGER size = {};
    return File && GetFileSizeEx(File.Get(), &size) ? size.QuadPart : 0;
  }
  // The last non-empty lines written since from, each cut to its width.
  std::vector<std::string> LastLines(LONGLONG from) const {
    std::vector<std::string> lines;
    LARGE_INTEGER size = {};
    if (!File || !GetFileSizeEx(File.Get(), &size) || size.QuadPart <= from) return lines;
    if (size.QuadPart - from > ToolTailBytes) from = size.QuadPart - ToolTailBytes;
    LARGE_INTEGER start = {};
    start.QuadPart = from;
    std::string tail(static_cast<std::size_t>(size.QuadPart - from), '\0');
    DWORD read = 0;
    if (SetFilePointerEx(File.Get(), start, nullptr, FILE_BEGIN))
      ReadFile(File.Get(), &tail[0], static_cast<DWORD>(tail.size()), &read, nullptr);
    tail.resize(read);
    std::size_t begin = 0;
    while (begin < tail.size()) {
      std::size_t end = tail.find_first_of("\r\n", begin);
      if (end == std::string::npos) end = tail.size();
      std::string line = tail.substr(begin, end - begin);
      while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
      if (!line.empty()) lines.push_back(line.size() > ToolLineWidth ? line.substr(0, ToolLineWidth) : line);
      begin = end + 1;
    }
    if (lines.size() > ToolLinesShown) lines.erase(lines.begin(), lines.end() - ToolLinesShown);
    return lines;
  }

  // A process that the tool left behind for a moment may hold the handle
  // it inherited: Wine starts a console host beside each console program,
  // which inherits the program's handles and ends a little after it. The
  // build is over once nothing holds the log any more (or after a while, for
  // a straggler that lives on), so that the next build, or a removal right
  // after the installation, finds the file free.
  ~TBuildLog() {
    if (!File) return;
    File.Reset();
    for (int wait = 0; wait < LetGoWaits; ++wait) {
      TFileHandle alone(CreateFileA(FPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      if (alone || GetLastError() != ERROR_SHARING_VIOLATION) return;
      Sleep(10);
    }
  }
  TBuildLog() = default;
  TBuildLog(const TBuildLog&) = delete;
  TBuildLog& operator=(const TBuildLog&) = delete;

private:
  static constexpr int LetGoWaits = 300;  // of 10 ms: 3 s at most
  TFileHandle File;
  std::string FPath;
};

// Starts a command-line tool hidden in the current folder, its standard
// output and error into output (when valid), and waits for it to end. 0
// with the tool's exit code, or the error of CreateProcessA.
DWORD RunTool(const std::string& tool, const std::string& commandLine, HANDLE output, DWORD& exitCode) {
  // The tool is named by its full path, also as the application name, so
  // that a blank in the IDE's folder can never start another program.
  std::string line = commandLine;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  SECURITY_ATTRIBUTES inherit = Inherited();
  TFileHandle input;
  bool redirect = output && output != INVALID_HANDLE_VALUE;
  if (redirect) {
    // Nothing to read: a tool that asks for input ends instead of waiting.
    input.Reset(CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                            nullptr));
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdInput = input.Get();
    startup.hStdOutput = output;
    startup.hStdError = output;
  }
  PROCESS_INFORMATION info = {};
  if (!CreateProcessA(tool.c_str(), &line[0], nullptr, nullptr, redirect ? TRUE : FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &info))
    return GetLastError();
  THandle process(info.hProcess), thread(info.hThread);
  WaitForSingleObject(process.Get(), INFINITE);
  exitCode = 0;
  if (!GetExitCodeProcess(process.Get(), &exitCode)) exitCode = 0;
  return 0;
}

// A file (not a folder) of that name is there.
bool IsFilePresent(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The tool's own name, as its messages are told: "dcc32.exe".
std::string ToolName(const std::string& tool) { return tool.substr(LastCharPos(tool, '\\')); }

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

// "EstimatedSize" of the Add/Remove Programs entry: the payload files that
// the chosen items write, in KB rounded up; the packages built from them
// are not known yet and are left out.
DWORD InstalledPayloadKB(const TOperationEnv& env) {
  uint64_t bytes = 0;
  ForEachSelectedItem(env.Items, env.Count, env.Context.SelectedItems, env.Context.SelectedProducts,
                      [&](const TScriptItem& item) {
                        if (WritesPayload(item.Opcode)) bytes += PayloadSize(item.Value);
                      });
  return static_cast<DWORD>((bytes + 1023) / 1024);
}

// Writes the record of the package that the build of the current item
// makes, named by the check item after it, before the build runs. The
// check's own record comes only after the build, so a run cut short during
// the build or before the check would leave the package unrecorded. An
// uninstaller of any version deletes a file of this record. 0 or the Win32
// error of the write.
DWORD RecordBuiltPackage(TOperationEnv& env) {
  if (env.Index + 1 >= env.Count) return 0;
  const TScriptItem& check = env.Items[env.Index + 1];
  const TOpcodeRule* rule = OpcodeRule(check.Opcode);
  if (!rule || !rule->ChecksBuild || !(check.Flags & ifUndo) || check.Base != bfRootPath) return 0;
  return env.UndoLog.WriteBuiltFile(check.Base, ItemPath(check));
}

// Records the files that a build in folder made, besides those that items
// of the block name; before: the names that were there.
void NoteBuiltFiles(TOperationEnv& env, const std::string& folder, const std::vector<std::string>& before) {
  // What a build wrote besides the package (a compiler's symbol and import
  // files) belongs to the installation too. No item names those files, and
  // they are known only once the build is over, so their records follow it.
  std::string root = CanonicalFolder(env.Context.RootPath);
  std::string here = CanonicalFolder(folder);
  if (root.empty() || here.size() <= root.size() || here.compare(0, root.size() + 1, root + "\\") != 0) return;
  std::string relative = folder.substr(folder.size() - (here.size() - root.size() - 1));
  std::vector<std::string> named = BlockFilesIn(env, folder);
  for (const std::string& name : FileNamesIn(folder)) {
    if (std::find(before.begin(), before.end(), name) != before.end()) continue;
    std::string path = LowerCase(JoinPath(folder, name));
    if (std::find(named.begin(), named.end(), path) != named.end()) continue;  // its own item records it
    env.UndoLog.WriteBuiltFile(bfRootPath, JoinPath(relative, name));
  }
}

}  // namespace

int32_t OpCompilePackage(TOperationEnv& env, const TScriptItem& item) {
  if (item.Value == 0) return -1;
  int index = LowestBitRow(item.Value);
  if (index > BorlandProductCount) return -2;
  // The IDE whose tools build the package is the one of the bit, whatever
  // the current product.
  const TBorlandProduct& row = env.Context.Machine.Ides.Row(index);
  bool delphi = IsDelphiRow(index);
  std::string project = ItemPath(item), why;
  if (row.RootFolder.empty()) {  // no folder to find its tools in
    env.Message = "Compiling package: " + project + LogFail;
    env.Outcome.Failure.Why = IdeTitle(index) + " is not installed: there is no compiler to build the package.";
    return ERROR_PATH_NOT_FOUND;
  }
  std::string tool = row.RootFolder + (delphi ? "\\bin\\dcc32.exe" : "\\bin\\make.exe");
  std::string folder = CurrentFolder();
  // The build writes its files where it runs: never through a link.
  if (DWORD code = CheckChange(env.Context, bfRootPath, folder, why)) {
    env.Message = "Compiling package: " + project + LogFail + why;
    return static_cast<int32_t>(code);
  }
  if (DWORD error = RecordBuiltPackage(env)) {
    env.Message = "Writing undo log: " + env.UndoLog.Path() + LogFail;
    return static_cast<int32_t>(error);
  }
  TBuildLog log;
  if (DWORD error = log.Open(env)) {
    env.Message = "Writing undo log: " + env.UndoLog.Path() + LogFail;
    return static_cast<int32_t>(error);
  }
  std::string commandLine = Quoted(tool) + " " + QuotedIfBlank(delphi ? project : "/f" + project);
  log.Write("Building " + project + " for " + IdeTitle(index) + " in " + folder + ":\r\n" + commandLine + "\r\n");
  LONGLONG outputStart = log.Position();
  std::vector<std::string> before = FileNamesIn(folder);
  DWORD exitCode = 0;
  DWORD error = RunTool(tool, commandLine, log.Handle(), exitCode);
  if (error != 0) {
    log.Write("Not started: " + SystemMessage(error) + "\r\n\r\n");
    env.Message = "Compiling package: " + project + LogFail;
    env.Outcome.Failure.Why = tool + " could not be started: " + SystemMessage(error);
    return static_cast<int32_t>(error);
  }
  // What a failed build left belongs to the installation as well.
  NoteBuiltFiles(env, folder, before);
  std::vector<std::string> lastLines = log.LastLines(outputStart);
  log.Write("Exit code: " + std::to_string(exitCode) + "\r\n\r\n");
  if (exitCode != 0) {
    // The tool's own words say why: the last of them go with the error.
    env.Message = "Compiling package: " + project + LogFail;
    TItemFailure& failure = env.Outcome.Failure;
    failure.Why = ToolName(tool) + " ended with exit code " + std::to_string(exitCode) + ".";
    failure.ToolLines = lastLines;
    if (log.Valid()) failure.BuildLog = log.Path();
    return static_cast<int32_t>(exitCode);
  }
  env.Message = "Compiling package: " + project + LogSuccess;
  return 0;
}

int32_t OpCheckFile(TOperationEnv& env, const TScriptItem& item) {
  std::string path = FullPath(env.Context, item);
  WIN32_FIND_DATAA found;
  TFindHandle search(FindFirstFileA(path.c_str(), &found));
  bool exists = search.Valid();
  env.Message = "Check file: " + path + LogOutcome(exists);
  return exists ? 0 : 1;
}

int32_t OpRegisterPackage(TOperationEnv& env, const TScriptItem& item) {
  const TBorlandProduct* row = CurrentRow(env.Context);
  if (!row) return -1;
  std::string package = FullPath(env.Context, item);
  // An IDE told of a package that is not there would fail to load it at
  // every start: nothing of it is registered, and its search path stays.
  if (!IsFilePresent(package)) {
    env.Message = "Registering package: " + package + LogFail;
    env.Outcome.Failure.Why = "The package " + package + " was not built: nothing is registered with " +
                              IdeTitle(env.Context.CurrentProduct) + ".";
    env.Outcome.UnbuiltProducts |= row->ProductBit;
    return ERROR_FILE_NOT_FOUND;
  }
  if (!WriteRegString(env.UserRoot, row->KnownPackagesKey(), package, PackageDescription())) return -1;
  env.Message = "Registering package: " + package + LogSuccess;
  return AddToSearchPath(env.UserRoot, *row, PackageSearchFolder(package), "\r\n", env.Message);
}

int32_t OpAddSearchPath(TOperationEnv& env, const TScriptItem& item) {
  const TBorlandProduct* row = CurrentRow(env.Context);
  if (!row) return -2;
  std::string folder = FullPath(env.Context, item);
  if (env.Outcome.UnbuiltProducts & row->ProductBit) {
    env.Message = "Adding search path: " + folder + LogFail;
    env.Outcome.Failure.Why = "The design package for " + IdeTitle(env.Context.CurrentProduct) +
                              " was not built: its search path is left as it was.";
    return ERROR_FILE_NOT_FOUND;
  }
  return AddToSearchPath(env.UserRoot, *row, folder, "", env.Message);
}

int32_t OpAppendText(TOperationEnv& env, const TScriptItem& item) {
  const TBorlandProduct* row = CurrentRow(env.Context);
  std::string helpFile = row ? row->HelpFile(item.Value) : std::string();
  if (helpFile.empty()) return -1;  // an empty slot names no file to open
  std::string path = JoinPath(GetBaseFolder(env.Context, item.Base), helpFile), why;
  env.Message = "Modifying file: " + path;
  // Appended in place: never to a file that a link leads to.
  if (DWORD code = CheckChange(env.Context, item.Base, path, why)) {
    env.Message += LogFail + why;
    return static_cast<int32_t>(code);
  }

  // A running IDE may hold its help file open: that is reported with the
  // system's error, like every other failure to read or write it.
  TFileHandle file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return Failed(env.Message, GetLastError());
  std::string content;
  if (DWORD error = ReadOpenFile(file.Get(), content)) return Failed(env.Message, error);

  std::string text = ItemPath(item);
  // The search includes the text's leading CR LF, as the uninstaller's does.
  if (FindText(LowerCase(content), LowerCase(text)) > 0) {
    env.Message += LogAlready;
    return 0;
  }
  std::string line = text + "\r\n";
  if (EndsWithCrLf(content) && line.compare(0, 2, "\r\n") == 0) line.erase(0, 2);
  if (DWORD error = WriteAll(file.Get(), line.data(), line.size())) {
    // Nothing of the text may stay: a part of it would never be found and
    // removed again.
    TruncateFile(file.Get(), content.size());
    return Failed(env.Message, error);
  }
  env.Message += LogSuccess;
  return 0;
}

int32_t OpSetHelpFolder(TOperationEnv& env, const TScriptItem& item) {
  env.Context.HelpFolder = FullPath(env.Context, item);
  return 0;
}

int32_t OpRegisterHelp(TOperationEnv& env, const TScriptItem& item) {
  std::string file = ItemPath(item);
  bool written = WriteRegString(HKEY_LOCAL_MACHINE, WindowsHelpKey, file, env.Context.HelpFolder);
  env.Message = "Registering windows help: " + file + LogOutcome(written);
  return written ? 0 : -1;
}

int32_t OpCreateRegKey(TOperationEnv&, const TScriptItem& item) {
  HKEY root = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<uint32_t>(item.Value)));
  CreateRegKey(root, ItemPath(item));
  return 0;
}

int32_t OpRegisterUninstall(TOperationEnv& env, const TScriptItem&) {
  std::string name = std::string(CompanyName) + " " + ProductTitle + " v" + ProductVersion;
  std::string uninstaller = JoinPath(env.Context.RootPath, "unqnw.exe");
  std::string log = QuotedForCommand(JoinPath(env.Context.RootPath, "uninst.log"));
  std::string command = QuotedForCommand(uninstaller) + " " + log;
  std::string key = UninstallEntryKey(UninstallKeyName);
  // An entry whose uninstaller is missing, damaged or not this run's own copy
  // (its extraction failed) could never remove the installation: it is not
  // written.
  if (WriteFailed(env, uninstaller) || !UninstallerPresent(uninstaller)) {
    env.Message = std::string("Registering Uninstall: unqnw.exe") + LogFail;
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
    WriteRegString(HKEY_LOCAL_MACHINE, key, "InstallLocation", env.Context.RootPath);
    WriteRegString(HKEY_LOCAL_MACHINE, key, "DisplayIcon", uninstaller);
    WriteRegString(HKEY_LOCAL_MACHINE, key, "URLInfoAbout", MakerWebPage);
    WriteRegString(HKEY_LOCAL_MACHINE, key, "InstallDate", InstallDateText());
    WriteRegDword(HKEY_LOCAL_MACHINE, key, "EstimatedSize", InstalledPayloadKB(env));
    WriteRegDword(HKEY_LOCAL_MACHINE, key, "NoModify", 1);
    WriteRegDword(HKEY_LOCAL_MACHINE, key, "NoRepair", 1);
    WriteRegString(HKEY_LOCAL_MACHINE, key, "QuietUninstallString", quiet);
  }
  env.Message = std::string("Registering Uninstall: unqnw.exe") + LogOutcome(result == 0);
  return result;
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

int32_t OpUninstallPrevious(TOperationEnv& env, const TScriptItem&) {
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
      if (previous.Destination(env.Context.Machine).empty()) {
        env.Outcome.PreviousNotRemoved = true;
        return 0;
      }
      // On this run's machine: the IDEs it removes from are those it
      // installs into.
      previous.Run(env.Context.Machine);
      env.Outcome.PreviousNotRemoved = previous.Outcome().Incomplete();
      env.Outcome.PreviousNeedsRestart = previous.Outcome().RestartNeeded();
      env.Outcome.PreviousOwnFolders = previous.OwnFoldersLeft();
    }
  }
  env.Message += LogSuccess;
  return 0;
}
