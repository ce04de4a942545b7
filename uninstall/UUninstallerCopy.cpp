#include "uninstall/UUninstallerCopy.h"

#include <windows.h>
#include <sddl.h>

#include "common/UHandles.h"
#include "common/UTypes.h"
#include "common/UUtils.h"
#include "undo/UDeinstall.h"
#include "undo/USystemFolders.h"
#include "uninstall/UUninstall.h"
#include "undo/UnDo.h"

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The running account's SID as text; empty when Windows does not tell.
std::string AccountSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::string();
  THandle owner(token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  if (size == 0 || !GetTokenInformation(token, TokenUser, &buffer[0], size, &size)) return std::string();
  char* text = nullptr;
  if (!ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(&buffer[0])->User.Sid, &text)) return std::string();
  std::string sid = text;
  LocalFree(text);
  return sid;
}

// Makes folder, protected from the start: full control for the running
// account, the system and the administrators, nothing inherited. 0 or the
// Win32 error (ERROR_ALREADY_EXISTS for a folder that is there).
DWORD MakePrivateFolder(const std::string& folder) {
  std::string sid = AccountSid();
  if (sid.empty()) return ERROR_INVALID_SID;
  std::string rights = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + sid + ")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(rights.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
    return GetLastError();
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
  DWORD error = CreateDirectoryA(folder.c_str(), &attributes) ? 0 : GetLastError();
  LocalFree(descriptor);
  return error;
}

// A new folder of this run's own under the temporary-files folder; empty
// when none could be made.
std::string MakeCopyFolder() {
  std::string temp = FixedFolder(bfTemp);
  if (temp.empty()) return std::string();
  std::string stem = JoinPath(temp, CopyFolderPrefix + std::to_string(GetCurrentProcessId()) + "-");
  for (int n = 0; n < 100; ++n) {
    std::string folder = stem + std::to_string(n);
    DWORD error = MakePrivateFolder(folder);
    if (error == 0) return folder;
    if (error != ERROR_ALREADY_EXISTS) return std::string();
  }
  return std::string();
}

// The copy's command line: this run's switches, each path made full (the
// copy's current folder is another), and the handle that ties it to this
// run.
std::string CopyCommandLine(const std::string& copy, const TUninstallSwitches& switches, HANDLE started) {
  std::string line = Quoted(copy) + " /COPYOF=" + std::to_string(reinterpret_cast<ULONG_PTR>(started));
  if (switches.KeepMarked) line += " /P";
  if (switches.Silent) line += " /SILENT";
  if (!switches.OutcomeLogFile.empty()) line += " " + Quoted("/LOG=" + FullPathName(switches.OutcomeLogFile));
  return line + " " + Quoted(FullPathName(switches.LogFile));
}

// Waits for the copy's end, this thread's messages handled meanwhile: a
// program that started this one and waits for it to take input
// (WaitForInputIdle, as Add/Remove Programs may) or sends a message to
// every thread is not kept waiting by it.
void WaitPumping(HANDLE process) {
  while (MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
}

// Starts program with the command line line and its own folder as its
// current folder, passing on the handles that may be inherited: the
// process, none when it could not be started.
THandle StartInItsFolder(const std::string& program, std::string line) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, FolderOf(program).c_str(),
                      &startup, &process))
    return THandle();
  THandle thread(process.hThread);
  return THandle(process.hProcess);
}

// Starts the copy in its folder and waits for its end; false when it could
// not be started.
bool RunCopy(const std::string& copy, const std::string& folder, const TUninstallSwitches& switches, int& exitCode) {
  HANDLE self = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                       SYNCHRONIZE | PROCESS_QUERY_INFORMATION, TRUE, 0))
    return false;
  THandle inherited(self);
  THandle running = StartInItsFolder(copy, CopyCommandLine(copy, switches, self));
  if (!running) return false;
  // Nor may this program's current folder hold the installation's.
  SetCurrentDirectoryA(folder.c_str());
  WaitPumping(running.Get());
  DWORD code = ueCutShort;
  GetExitCodeProcess(running.Get(), &code);
  exitCode = static_cast<int>(code);
  return true;
}

// The handle that the value of /COPYOF= or /FINISHOF= names (decimal
// digits only); null for any other value.
HANDLE NamedHandle(const std::string& value) {
  if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos) return nullptr;
  ULONG_PTR handle = 0;
  for (char c : value) handle = handle * 10 + static_cast<ULONG_PTR>(c - '0');
  return reinterpret_cast<HANDLE>(handle);
}

// The list's lines: the installation's folder, the file, the folders.
std::string FinishListText(const TLeftToFinisher& left) {
  std::string text = left.Folder + "\n" + left.File + "\n";
  for (const std::string& folder : left.Folders) text += folder + "\n";
  return text;
}

// The list read back; false when it breaks the finisher's rules: the file
// is the uninstaller in the installation's folder, reached there without a
// link, and each folder is that folder or a parent of it, never a drive's
// root.
bool ReadFinishList(const std::string& text, TLeftToFinisher& left) {
  left = TLeftToFinisher();
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = text.substr(at, end - at);
    if (at == 0) left.Folder = line;
    else if (left.File.empty()) left.File = line;
    else left.Folders.push_back(line);
  }
  std::string folder = CanonicalFolder(left.Folder);
  if (folder.empty() || CanonicalFolder(left.File) != CanonicalFolder(JoinPath(left.Folder, UninstallerName)) ||
      !LeadsInside(left.Folder, left.File))
    return false;
  for (const std::string& each : left.Folders) {
    std::string canonical = CanonicalFolder(each);
    if (canonical.size() <= PathRootLength(canonical) || (canonical != folder && !FolderHolds(each, left.Folder)))
      return false;
  }
  return true;
}

// What the finisher takes, deleted at the next restart instead: the file
// first, then the folders, innermost first (each goes when it is empty).
void FinishAtRestart(const TLeftToFinisher& left) {
  MoveFileExA(left.File.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  for (const std::string& folder : left.Folders) MoveFileExA(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// Deletes the file of a program that has ended, trying for a few seconds:
// Windows may hold it a moment longer (a virus scanner).
bool DeleteEndedProgram(const std::string& file) {
  for (int tries = 0; tries < 50; ++tries) {
    if (DeleteFileA(file.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    Sleep(100);
  }
  return false;
}

bool IsInFolder(const std::string& file, const std::string& folder) {
  return !folder.empty() && (CanonicalFolder(FolderOf(file)) == CanonicalFolder(folder) || FolderHolds(folder, file));
}

}  // namespace

bool RunsInsideLogFolder(const std::string& programFile, const std::string& logFile) {
  if (programFile.empty() || logFile.empty()) return false;
  return IsInFolder(programFile, FolderOf(FullPathName(logFile)));
}

bool RunFromCopy(const std::string& programFile, const TUninstallSwitches& switches, int& exitCode) {
  std::string folder = MakeCopyFolder();
  if (folder.empty()) return false;
  std::string copy = JoinPath(folder, UninstallerName);
  bool ran = CopyFileA(programFile.c_str(), copy.c_str(), TRUE) && RunCopy(copy, folder, switches, exitCode);
  // What the copy left that no program holds any more goes now; the moved
  // file of this program waits for the restart, and the folder with it, as
  // does the copy's file while the finisher runs from it.
  DeleteFileA(copy.c_str());
  RemoveDirectoryA(folder.c_str());
  return ran;
}

bool IsCopyOfThisRun(const std::string& programFile, const std::string& copyOf, std::string& folder) {
  folder = FolderOf(programFile);
  std::string temp = FixedFolder(bfTemp);
  if (folder.empty() || temp.empty() || CanonicalFolder(FolderOf(folder)) != CanonicalFolder(temp)) return false;
  HANDLE handle = NamedHandle(copyOf);
  DWORD started = handle ? GetProcessId(handle) : 0;
  std::string name = LowerCase(folder.substr(folder.rfind('\\') + 1));
  std::string expected = CopyFolderPrefix + std::to_string(started) + "-";
  return started != 0 && name.compare(0, expected.size(), expected) == 0 &&
         name.find_first_not_of("0123456789", expected.size()) == std::string::npos && name.size() > expected.size();
}

void ScheduleCopyRemoval(const std::string& folder) {
  // Windows carries the deletions out in their order: the files first (the
  // started program's, when the removal moved it here, is scheduled
  // already).
  std::string copy = JoinPath(folder, UninstallerName);
  MoveFileExA(copy.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  MoveFileExA(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

bool LeaveToFinisher(const std::string& programFile, const std::string& copyOf, const TLeftToFinisher& left) {
  if (left.File.empty()) return true;
  std::string list = JoinPath(FolderOf(programFile), FinishListName);
  if (ReplaceFileContent(list, FinishListText(left)) == 0 &&
      StartInItsFolder(programFile, Quoted(programFile) + " /FINISHOF=" + copyOf + " /SILENT"))
    return true;
  DeleteFileA(list.c_str());
  FinishAtRestart(left);
  return false;
}

bool RunFinisher(const std::string& programFile, const std::string& finishOf) {
  std::string folder;
  if (!IsCopyOfThisRun(programFile, finishOf, folder)) return false;
  // The list lies in this run's own folder, which nobody else can write.
  std::string list = JoinPath(folder, FinishListName), text;
  TLeftToFinisher left;
  bool listed = ReadWholeFile(list, text) == 0 && ReadFinishList(text, left);
  DeleteFileA(list.c_str());
  if (!listed) return true;
  if (WaitForSingleObject(NamedHandle(finishOf), 60000) != WAIT_OBJECT_0 || !DeleteEndedProgram(left.File)) {
    FinishAtRestart(left);
    return true;
  }
  // RemoveDirectoryA removes a folder only when it is empty.
  for (const std::string& each : left.Folders) RemoveDirectoryA(each.c_str());
  return true;
}
