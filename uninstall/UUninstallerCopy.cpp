#include "uninstall/UUninstallerCopy.h"

#include <windows.h>
#include <sddl.h>

#include "common/UHandles.h"
#include "common/UTypes.h"
#include "common/UUtils.h"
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

// Starts the copy with its folder as its current folder and waits for its
// end; false when it could not be started.
bool RunCopy(const std::string& copy, const std::string& folder, const TUninstallSwitches& switches, int& exitCode) {
  HANDLE self = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                       SYNCHRONIZE | PROCESS_QUERY_INFORMATION, TRUE, 0))
    return false;
  THandle inherited(self);
  std::string line = CopyCommandLine(copy, switches, self);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(copy.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup, &process))
    return false;
  THandle thread(process.hThread), running(process.hProcess);
  // Nor may this program's current folder hold the installation's.
  SetCurrentDirectoryA(folder.c_str());
  WaitPumping(process.hProcess);
  DWORD code = ueCutShort;
  GetExitCodeProcess(process.hProcess, &code);
  exitCode = static_cast<int>(code);
  return true;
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
  // file of this program waits for the restart, and the folder with it.
  DeleteFileA(copy.c_str());
  RemoveDirectoryA(folder.c_str());
  return ran;
}

bool IsCopyOfThisRun(const std::string& programFile, const std::string& copyOf, std::string& folder) {
  folder = FolderOf(programFile);
  std::string temp = FixedFolder(bfTemp);
  if (folder.empty() || temp.empty() || CanonicalFolder(FolderOf(folder)) != CanonicalFolder(temp)) return false;
  // The handle's value, decimal digits only.
  if (copyOf.empty() || copyOf.size() > 9 || copyOf.find_first_not_of("0123456789") != std::string::npos) return false;
  ULONG_PTR value = 0;
  for (char c : copyOf) value = value * 10 + static_cast<ULONG_PTR>(c - '0');
  if (value == 0) return false;
  DWORD started = GetProcessId(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(value)));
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
