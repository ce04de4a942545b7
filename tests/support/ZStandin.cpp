#include "tests/support/ZStandin.h"

#include <gtest/gtest.h>

#include "common/UHandles.h"
#include "tests/support/ZTest.h"

namespace ztest {

namespace {

// Called from the constructor's initializer list, before the row is checked, so a null row must
// give an empty string here.
std::string RootOf(const TStandinRow* row, const TStandinOptions& options) {
  std::string full, error;
  if (!row) return std::string();
  CheckStandinRoot(options.RootFolder.empty() ? DefaultStandinRoot(*row) : options.RootFolder, full, error);
  return full;
}

// Moves what the pipe holds now into output; false once it is closed.
bool Drain(HANDLE pipe, std::string& output) {
  DWORD available = 0;
  if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
  // Asking for no more than is available keeps ReadFile from blocking on a live child. 10000
  // waiting bytes are read as 4096, 4096 and 1808.
  while (available > 0) {
    char buf[4096];
    DWORD read = 0;
    if (!ReadFile(pipe, buf, available < sizeof buf ? available : sizeof buf, &read, nullptr) || read == 0)
      return false;
    output.append(buf, read);
    available -= read;
  }
  return true;
}

}  // namespace

TStandinIde::TStandinIde(const std::string& name, const TStandinOptions& options)
    : IdeRow(FindStandinRow(name)), RootFolder(RootOf(IdeRow, options)) {
  if (!IdeRow) {
    ADD_FAILURE() << "no stand-in IDE is called " << name;
    // Static, so that the reference Row() returns stays valid; the accessors then work on empty
    // strings instead of a null pointer.
    static const TStandinRow none = {"", "", "", false, "", "", "", "", {"", "", ""}, "", {{"", ""}, {"", ""}}};
    IdeRow = &none;
    return;
  }
  std::string error;
  Installed = InstallStandinIde(*IdeRow, options, error);
  if (!Installed) ADD_FAILURE() << "stand-in " << name << " not installed: " << error;
}

TStandinIde::~TStandinIde() {
  if (!Installed) return;
  std::string error;
  if (RemoveStandinIde(*IdeRow, error, RootFolder) == TStandinRemoval::Failed)
    ADD_FAILURE() << "stand-in " << IdeRow->Name << " not removed: " << error;
}

bool TStandinIde::LibrarySearchPath(std::string& value) const {
  DWORD type = 0;
  if (!GetRegValue(HKEY_CURRENT_USER, LibraryKey(), IdeRow->SearchPathName, type, value) || type != REG_SZ)
    return false;
  // The registry keeps a string's terminating null as part of the data; one is dropped so that the
  // value compares equal to plain text.
  if (!value.empty() && value.back() == '\0') value.pop_back();
  return true;
}

TRunningIde::TRunningIde(const TStandinIde& ide) {
  if (!Process.Start("\"" + ide.IdeProgram() + "\"", ide.Bin())) {
    ADD_FAILURE() << "cannot start " << ide.IdeProgram();
    return;
  }
  WaitForInputIdle(Process.Handle(), 10000);
  Window = WaitProcessWindow(Process.Id(), std::string(ide.Row().Title) + " (stand-in)", 15000,
                             StandinIdeWindowClass);
  if (!Window) ADD_FAILURE() << "no window of " << ide.IdeProgram();
}

TRunningIde::~TRunningIde() {
  if (Process.Running()) Close();
}

int TRunningIde::Close() {
  if (Window) PostMessageA(Window, WM_CLOSE, 0, 0);
  // Once cleared, a second Close posts nothing and Ok() is false.
  Window = nullptr;
  return Process.Wait(15000);
}

int RunProcessOutput(const std::string& commandLine, const std::string& currentDir, std::string& output,
                     DWORD timeoutMs) {
  output.clear();
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return -1;
  THandle reader(readEnd), writer(writeEnd);
  // CreatePipe made both ends inheritable; the child is to get the write end only.
  SetHandleInformation(reader.Get(), HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = si.hStdError = writer.Get();
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi = {};
  std::string cmd = commandLine;
  if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr,
                      currentDir.empty() ? nullptr : currentDir.c_str(), &si, &pi))
    return -1;
  THandle process(pi.hProcess), thread(pi.hThread);
  writer.Reset();  // the child holds the only write end now

  DWORD start = GetTickCount();
  // The pipe is emptied during the wait because its buffer is limited: a child that filled it
  // would block in its write and never end.
  while (WaitForSingleObject(process.Get(), 20) == WAIT_TIMEOUT) {
    Drain(reader.Get(), output);
    if (GetTickCount() - start > timeoutMs) {
      TerminateProcess(process.Get(), 99);
      WaitForSingleObject(process.Get(), 5000);
      return -2;
    }
  }
  Drain(reader.Get(), output);  // what the child wrote before it ended
  DWORD code = 0;
  GetExitCodeProcess(process.Get(), &code);
  return static_cast<int>(code);
}

}  // namespace ztest
