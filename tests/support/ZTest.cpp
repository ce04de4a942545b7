#include "tests/support/ZTest.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace ztest {

namespace {

// The process id separates test programs running side by side, and the counter separates names
// made within one clock tick, as in 1234-56789-1 and 1234-56789-2.
std::string Unique() {
  static LONG counter = 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%lu-%lu-%ld", GetCurrentProcessId(), GetTickCount(),
                InterlockedIncrement(&counter));
  return buf;
}

// The length check comes first because CompareStringA is told to read prefix.size() characters of
// s.
bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() &&
         CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, s.c_str(), static_cast<int>(prefix.size()),
                        prefix.c_str(), static_cast<int>(prefix.size())) == CSTR_EQUAL;
}

// Collects files only, with paths relative to the first folder: each level of recursion extends
// prefix, giving names such as sub\a.txt. Empty folders leave no trace in the list, and a folder
// that cannot be opened adds nothing.
void ListInto(const std::string& folder, const std::string& prefix, std::vector<std::string>& out) {
  WIN32_FIND_DATAA entry;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &entry);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = entry.cFileName;
    if (name == "." || name == "..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // Links to folders are not entered, since one leading back to a parent would make the
      // recursion endless.
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        ListInto(folder + "\\" + name, prefix + name + "\\", out);
    } else {
      out.push_back(prefix + name);
    }
  } while (FindNextFileA(h, &entry));
  FindClose(h);
}

}  // namespace

std::string BinDir() {
  char buf[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, buf, MAX_PATH);
  std::string path = buf;
  return path.substr(0, path.find_last_of('\\'));
}

// The parent of the program's folder: for C:\b\bin\t.exe, BinDir gives C:\b\bin and this gives
// C:\b.
std::string BuildDir() {
  std::string bin = BinDir();
  return bin.substr(0, bin.find_last_of('\\'));
}

TTempDir::TTempDir(const std::string& name) : Dir("C:\\ztest\\" + name + "-" + Unique()) {
  MakeDirs(Dir);
}

TTempDir::~TTempDir() { RemoveTree(Dir); }

void RemoveTree(const std::string& folder) {
  // C:\ztest (the temporary folders), or the ztest folder of another drive
  // (the small drive of the full-disk tests).
  bool onDrive = folder.size() > 2 && folder[1] == ':' && StartsWithNoCase(folder.substr(2), "\\ztest\\");
  // Checked again at each level of the recursion. The prefixes end in a backslash or a hyphen, so
  // C:\ztest itself is refused while C:\ztest\a and D:\ztest\a pass.
  if (!StartsWithNoCase(folder, "C:\\ztest\\") && !StartsWithNoCase(folder, "C:\\ztest-") && !onDrive)
    throw std::runtime_error("RemoveTree refuses " + folder);
  DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // Never through a link; and not with RemoveDirectoryA either, which under
    // Wine removes the folder a link leads to when that is empty.
    std::size_t slash = folder.rfind('\\');
    RemoveUnixLink(folder.substr(0, slash), folder.substr(slash + 1));
    return;
  }
  WIN32_FIND_DATAA entry;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &entry);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = entry.cFileName;
      if (name == "." || name == "..") continue;
      std::string child = folder + "\\" + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        // DeleteFileA fails on a read-only file, so the attribute is cleared first.
        SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(child.c_str());
      }
    } while (FindNextFileA(h, &entry));
    FindClose(h);
  }
  // Works only on an empty folder, hence after the loop and after the search handle is closed.
  RemoveDirectoryA(folder.c_str());
}

TScratchKey::TScratchKey(HKEY root)
    : RootKey(root), KeyPath("Software\\ZorvaneTests\\k" + Unique()) {
  HKEY k;
  if (RegCreateKeyExA(RootKey, KeyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) ==
      ERROR_SUCCESS)
    RegCloseKey(k);
}

TScratchKey::~TScratchKey() { DeleteKeyTree(RootKey, KeyPath); }

void DeleteKeyTree(HKEY root, const std::string& key) {
  // An empty path would name the root itself, and the deletion would then go through everything
  // below it.
  if (key.empty()) throw std::runtime_error("DeleteKeyTree refuses an empty key");
  RegDeleteTreeA(root, key.c_str());
  // Removes the key itself should the tree deletion have left it; if it is gone already, this call
  // fails without consequence.
  RegDeleteKeyA(root, key.c_str());
}

bool KeyExists(HKEY root, const std::string& key) {
  HKEY k;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// The bytes of data are stored exactly as given, so a string value needs its terminating null
// included by the caller. A failed ASSERT_EQ leaves only this function; the calling test runs on
// with the failure recorded.
void SetRegValue(HKEY root, const std::string& key, const std::string& name, DWORD type,
                 const std::string& data) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS)
      << key;
  LONG r = RegSetValueExA(k, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size()));
  // Closed before the result is asserted, because a failing assertion returns at once and would
  // leave the key open.
  RegCloseKey(k);
  ASSERT_EQ(r, ERROR_SUCCESS) << key << "\\" << name;
}

bool GetRegValue(HKEY root, const std::string& key, const std::string& name, DWORD& type,
                 std::string& data) {
  HKEY k;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  // The first query gets only the type and size, the second fills a buffer of that size. The data
  // keeps a string's terminating null, if one is stored.
  LONG r = RegQueryValueExA(k, name.c_str(), nullptr, &type, nullptr, &size);
  if (r == ERROR_SUCCESS) {
    data.assign(size, '\0');
    r = RegQueryValueExA(k, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size);
    data.resize(size);
  }
  RegCloseKey(k);
  return r == ERROR_SUCCESS;
}

void ExpectRegValues(HKEY root, const std::string& key, const std::vector<TRegValue>& values) {
  for (const TRegValue& v : values) {
    DWORD type = 0;
    std::string data;
    if (!GetRegValue(root, key, v.Name, type, data)) {
      ADD_FAILURE() << key << " has no value " << v.Name;
      // Continues with the next value, so one run reports every missing or differing value.
      continue;
    }
    EXPECT_EQ(type, v.Type) << v.Name;
    EXPECT_EQ(data, v.Data) << v.Name;
  }
}

// Each entry of the list is a number and a path relative to the build folder, separated by white
// space, so a path cannot contain blanks. If a number occurs twice, the later path wins. A missing
// list makes ReadFileBytes throw.
std::map<int, std::string> PayloadFiles() {
  std::map<int, std::string> files;
  std::istringstream list(ReadFileBytes(BuildDir() + "\\resources\\payload.lst"));
  int number;
  std::string file;
  while (list >> number >> file) files[number] = BuildDir() + "\\" + file;
  return files;
}

std::string ReadFileBytes(const std::string& path) {
  // Binary mode, so that line ends and Ctrl+Z bytes arrive unchanged.
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error("cannot read " + path);
  std::string bytes;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string WithFileVersion(std::string program, DWORD mostSignificant, DWORD leastSignificant) {
  // VS_FIXEDFILEINFO: its signature, the structure's version, then the file
  // version's halves.
  const DWORD signature = 0xFEEF04BD;
  std::size_t at = program.find(std::string(reinterpret_cast<const char*>(&signature), sizeof signature));
  if (at == std::string::npos || at + 16 > program.size()) throw std::runtime_error("no version information");
  std::memcpy(&program[at + 8], &mostSignificant, sizeof mostSignificant);
  std::memcpy(&program[at + 12], &leastSignificant, sizeof leastSignificant);
  return program;
}

bool FileExists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirExists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

void MakeDirs(const std::string& path) {
  // Starts behind the drive's "C:\" and creates one level at each backslash and at the end:
  // C:\ztest\a makes C:\ztest, then C:\ztest\a. Levels that exist already just fail to be created,
  // which is harmless.
  for (std::size_t i = 3; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '\\') CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
}

std::vector<std::string> ListFiles(const std::string& folder) {
  std::vector<std::string> out;
  ListInto(folder, "", out);
  // The order in which a search returns files depends on the file system; sorting makes two lists
  // comparable.
  std::sort(out.begin(), out.end());
  return out;
}

namespace {

// Starts a Linux program through Wine (its \\?\unix\ path) in folder. A
// Unix process's handle cannot be waited for: done says when it has worked.
bool RunUnixCommand(const std::string& folder, std::string command, const std::function<bool()>& done) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
    return false;
  if (pi.hProcess) CloseHandle(pi.hProcess);
  if (pi.hThread) CloseHandle(pi.hThread);
  // The command's exit code is never seen, so the result says only whether done became true within
  // five seconds.
  return WaitUntil(done, 5000);
}

}  // namespace

// The command runs with folder as its current directory, so name is relative to it. Target and
// name go into the command line unquoted and must not contain blanks; target is read by ln, so it
// is a Unix path.
bool MakeFolderLink(const std::string& folder, const std::string& target, const std::string& name) {
  std::string link = folder + "\\" + name;
  return RunUnixCommand(folder, "\\\\?\\unix\\bin\\ln -s " + target + " " + name,
                        [&] { return GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES; });
}

// Plain rm takes away the link itself and leaves what it points to untouched.
bool RemoveUnixLink(const std::string& folder, const std::string& name) {
  std::string link = folder + "\\" + name;
  return RunUnixCommand(folder, "\\\\?\\unix\\bin\\rm " + name,
                        [&] { return GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES; });
}

// Tries it out instead of reading attributes. CREATE_NEW never touches an existing file, and the
// probe deletes itself when its handle is closed.
bool FolderTakesFiles(const std::string& folder) {
  HANDLE h = CreateFileA((folder + "\\ztest-probe.tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

bool SetFolderImmutable(const std::string& folder, bool on) {
  std::size_t slash = folder.find_last_of('\\');
  if (slash == std::string::npos) return false;
  const std::string parent = folder.substr(0, slash), name = folder.substr(slash + 1);
  // A marker beside the folder says that chattr is done: a probe inside it
  // could be caught half-way and stay there for good.
  const std::string marker = name + ".chattr-done";
  // A marker left by an earlier call would end the wait before chattr has run.
  DeleteFileA((parent + "\\" + marker).c_str());
  // The semicolon lets touch run even when chattr fails, so the marker means finished, not
  // successful.
  bool done = RunUnixCommand(parent,
                             std::string("\\\\?\\unix\\bin\\sh -c \"/usr/bin/chattr ") + (on ? "+i " : "-i ") + name +
                                 "; touch " + marker + "\"",
                             [&] { return FileExists(parent + "\\" + marker); });
  DeleteFileA((parent + "\\" + marker).c_str());
  // The effect is tested separately: with on set the folder must now refuse a file, with on clear
  // it must take one.
  return done && FolderTakesFiles(folder) != on;
}

bool ReadOnlyIsEnforced() {
  // -1 means not yet tried; the probe runs once and its answer, 0 or 1, serves the rest of the
  // process.
  static int enforced = -1;
  if (enforced < 0) {
    TTempDir dir("probe");
    std::string file = dir / "ro.txt";
    WriteFileBytes(file, "x");
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    enforced = h == INVALID_HANDLE_VALUE;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  return enforced != 0;
}

// Reads the import table from the file's bytes without loading the program. The headers are taken
// as the 32-bit layout, so exe must be a 32-bit image.
std::vector<std::string> ImportedDlls(const std::string& exe) {
  std::string image = ReadFileBytes(exe);
  auto at = [&](std::size_t offset) { return image.data() + offset; };
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(at(0));
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(at(dos->e_lfanew));
  auto* sections = IMAGE_FIRST_SECTION(nt);
  // The headers give addresses as they are in memory, while image holds the file's layout. With a
  // section at address 0x2000 whose data starts at file offset 0x600, address 0x2010 becomes
  // 0x610. An address in no section gives 0.
  auto offsetOf = [&](DWORD rva) -> std::size_t {
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
      const IMAGE_SECTION_HEADER& s = sections[i];
      if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData)
        return rva - s.VirtualAddress + s.PointerToRawData;
    }
    return 0;
  };
  std::vector<std::string> names;
  DWORD importRva = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
  if (!importRva) return names;
  // The table has no count; a descriptor whose Name is zero ends it.
  for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(at(offsetOf(importRva))); d->Name; ++d) {
    std::string name = at(offsetOf(d->Name));
    // Lower case, because IsKnownDll compares exactly with its lower-case list.
    for (char& ch : name) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    names.push_back(name);
  }
  return names;
}

bool IsKnownDll(const std::string& name) {
  static const char* const known[] = {"advapi32.dll", "comdlg32.dll", "gdi32.dll",    "imm32.dll",
                                      "kernel32.dll", "msvcrt.dll",   "ole32.dll",    "oleaut32.dll",
                                      "shell32.dll",  "shlwapi.dll",  "user32.dll",   "ws2_32.dll"};
  for (const char* dll : known)
    if (name == dll) return true;
  return false;
}

int RunProcess(const std::string& commandLine, const std::string& currentDir, DWORD timeoutMs) {
  TProcess p;
  if (!p.Start(commandLine, currentDir)) return -1;
  return p.Wait(timeoutMs);
}

namespace {

struct TWindowWatch {
  DWORD ProcessId;
  std::vector<std::string>* Shown;
};

BOOL CALLBACK WatchWindowProc(HWND wnd, LPARAM param) {
  auto* watch = reinterpret_cast<TWindowWatch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(wnd, &owner);
  // TRUE goes on to the next window; the enumeration is never cut short, as all of the process's
  // windows are wanted.
  if (owner != watch->ProcessId || !IsWindowVisible(wnd)) return TRUE;
  char className[64] = "", title[256] = "";
  GetClassNameA(wnd, className, sizeof className);
  GetWindowTextA(wnd, title, sizeof title);  // Wine's copy: no message to a busy process
  std::string seen = std::string(className) + ": " + title;
  // The same window is met on every pass, so a class and title pair is recorded once, in order of
  // first appearance.
  if (std::find(watch->Shown->begin(), watch->Shown->end(), seen) == watch->Shown->end())
    watch->Shown->push_back(seen);
  return TRUE;
}

}  // namespace

int RunProcessWatchingWindows(const std::string& commandLine, std::vector<std::string>& shown,
                              const std::string& currentDir, DWORD timeoutMs) {
  // Started without waiting for it to be idle: a program that opens no
  // window never is.
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION info = {};
  std::string cmd = commandLine;
  if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr,
                      currentDir.empty() ? nullptr : currentDir.c_str(), &si, &info))
    return -1;
  CloseHandle(info.hThread);
  TWindowWatch watch = {info.dwProcessId, &shown};
  DWORD start = GetTickCount();
  // Remains -2 unless the process is seen to end by itself. Entries that shown held before the
  // call are kept.
  int result = -2;
  for (;;) {
    EnumWindows(WatchWindowProc, reinterpret_cast<LPARAM>(&watch));
    // The one-millisecond wait also paces the loop: the shorter it is, the less likely a briefly
    // shown window goes unnoticed between two passes.
    if (WaitForSingleObject(info.hProcess, 1) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(info.hProcess, &code);
      result = static_cast<int>(code);
      break;
    }
    if (GetTickCount() - start > timeoutMs) {
      TerminateProcess(info.hProcess, 99);
      WaitForSingleObject(info.hProcess, 5000);
      break;
    }
  }
  CloseHandle(info.hProcess);
  return result;
}

TProcess::~TProcess() {
  if (Info.hProcess) {
    // A process still running at this point is ended by force, so that a failed test leaves no
    // program behind.
    if (Running()) {
      TerminateProcess(Info.hProcess, 99);
      WaitForSingleObject(Info.hProcess, 5000);
    }
    CloseHandle(Info.hProcess);
    CloseHandle(Info.hThread);
  }
}

bool TProcess::Start(const std::string& commandLine, const std::string& currentDir) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  std::string cmd = commandLine;
  if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr,
                      currentDir.empty() ? nullptr : currentDir.c_str(), &si, &Info)) {
    // With the handles zeroed, Running() is false and the destructor has nothing to close.
    Info = {};
    return false;
  }
  // Waits at most ten seconds for the program to be ready for input. The result is not used,
  // because the process has started either way.
  WaitForInputIdle(Info.hProcess, 10000);
  return true;
}

int TProcess::Wait(DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    // Wakes for the process's end, for messages to this thread, or after 50 ms to check the time
    // limit. Without dispatching messages, a child that sends one to a window of this thread could
    // wait for the test while the test waits for it.
    DWORD r = MsgWaitForMultipleObjects(1, &Info.hProcess, FALSE, 50, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) break;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (GetTickCount() - start > timeoutMs) {
      TerminateProcess(Info.hProcess, 99);
      WaitForSingleObject(Info.hProcess, 5000);
      return -2;
    }
  }
  DWORD code = 0;
  GetExitCodeProcess(Info.hProcess, &code);
  return static_cast<int>(code);
}

bool TProcess::Running() const {
  // A wait of zero only asks for the state. Without a process the answer is false.
  return Info.hProcess && WaitForSingleObject(Info.hProcess, 0) == WAIT_TIMEOUT;
}

namespace {

// When a process was created; 0 when that cannot be read.
uint64_t CreationTime(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  // Joins the two halves into one number, so that two creation times can be compared directly.
  return static_cast<uint64_t>(created.dwHighDateTime) << 32 | created.dwLowDateTime;
}

}  // namespace

// Ends the direct children only, and returns the lower-case program names of those still running.
// It works after the parent has ended too, since TProcess holds its handle open and the creation
// time can still be read.
std::vector<std::string> EndChildProcesses(const TProcess& parent) {
  std::vector<std::string> ended;
  const uint64_t parentCreated = CreationTime(parent.Handle());
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ended;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (entry.th32ParentProcessID != parent.Id() || entry.th32ProcessID == GetCurrentProcessId()) continue;
    HANDLE child = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                               entry.th32ProcessID);
    if (!child) continue;
    // Windows reuses process ids, so an older process may name this id as the parent it once had;
    // a real child cannot be older than its parent. An unreadable time is 0, which skips the
    // process on either side of the comparison.
    if (parentCreated == 0 || CreationTime(child) < parentCreated) {
      CloseHandle(child);
      continue;
    }
    // A child that has ended already can still be opened while someone holds a handle to it; it is
    // not listed.
    if (WaitForSingleObject(child, 0) == WAIT_TIMEOUT) {
      TerminateProcess(child, 99);
      WaitForSingleObject(child, 10000);
      std::string name = entry.szExeFile;
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      ended.push_back(name);
    }
    CloseHandle(child);
  }
  CloseHandle(snapshot);
  return ended;
}

bool WaitUntil(const std::function<bool()>& pred, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    if (pred()) return true;
    // Asks once more at the limit, so that a condition met during the last sleep still counts.
    if (GetTickCount() - start > timeoutMs) return pred();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(10);
  }
}

namespace {
// The process that started processId; 0 when none is known. Asked only of a
// window that matches otherwise: the uninstaller started from the
// installation's folder shows its windows from the copy it started.
DWORD ParentProcess(DWORD processId) {
  DWORD parent = 0;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    if (entry.th32ProcessID == processId) parent = entry.th32ParentProcessID;
  CloseHandle(snapshot);
  return parent;
}

struct TFindWindow {
  DWORD ProcessId;
  const std::string* Title;
  const char* ClassName;
  HWND Found;
};

BOOL CALLBACK FindWindowProc(HWND wnd, LPARAM param) {
  auto* f = reinterpret_cast<TFindWindow*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  const bool own = pid == f->ProcessId;
  // Any window at all is one of the process itself.
  if (!IsWindowVisible(wnd) || (!own && f->Title->empty() && !f->ClassName)) return TRUE;
  if (f->ClassName) {
    char cls[256] = "";
    GetClassNameA(wnd, cls, sizeof cls);
    if (lstrcmpiA(cls, f->ClassName) != 0) return TRUE;
  }
  if (!f->Title->empty() && WindowText(wnd) != *f->Title) return TRUE;
  if (!own && ParentProcess(pid) != f->ProcessId) return TRUE;
  f->Found = wnd;
  return FALSE;
}
}  // namespace

// An empty title or a null class name matches any; the class is compared without regard to case.
// Only visible top-level windows are considered.
HWND FindProcessWindow(DWORD processId, const std::string& title, const char* className) {
  TFindWindow f = {processId, &title, className, nullptr};
  EnumWindows(FindWindowProc, reinterpret_cast<LPARAM>(&f));
  return f.Found;
}

HWND WaitProcessWindow(DWORD processId, const std::string& title, DWORD timeoutMs,
                       const char* className) {
  HWND found = nullptr;
  // The predicate stores each search's result in found, which therefore stays null when the time
  // runs out.
  WaitUntil([&] { return (found = FindProcessWindow(processId, title, className)) != nullptr; },
            timeoutMs);
  return found;
}

std::string WindowText(HWND wnd) {
  // Wide, then converted: Wine answers WM_GETTEXT across processes correctly
  // either way, and this keeps one code path for both.
  wchar_t buf[8192] = L"";
  LRESULT n = SendMessageW(wnd, WM_GETTEXT, sizeof buf / sizeof buf[0], reinterpret_cast<LPARAM>(buf));
  char out[16384] = "";
  // Converts exactly the n characters received, so no terminating null is written and m gives the
  // length. An empty text makes the conversion return 0, hence an empty string.
  int m = WideCharToMultiByte(CP_ACP, 0, buf, static_cast<int>(n), out, sizeof out, nullptr, nullptr);
  return std::string(out, m > 0 ? m : 0);
}

std::string MessageBoxText(HWND box) {
  // A window without the message box's text control gives an empty string instead of a failure.
  HWND text = GetDlgItem(box, MessageBoxTextId);
  return text ? WindowText(text) : std::string();
}

bool FitsSmallScreen(HWND wnd) {
  RECT frame;
  return GetWindowRect(wnd, &frame) && frame.right - frame.left <= 1024 && frame.bottom - frame.top <= 768;
}

// ---- Counting lookups ------------------------------------------------------

namespace {

using TGetFullPathNameA = DWORD(WINAPI*)(LPCSTR, DWORD, LPSTR, LPSTR*);
TGetFullPathNameA CountedOriginal = nullptr;
std::size_t FullPathCalls = 0;

DWORD WINAPI CountedGetFullPathNameA(LPCSTR path, DWORD size, LPSTR buf, LPSTR* part) {
  ++FullPathCalls;
  return CountedOriginal(path, size, buf, part);
}

// The import table slot of this program through which it calls dll's
// function name; null when it has none.
void** ImportSlot(const char* dll, const char* name) {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return nullptr;
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
    if (lstrcmpiA(reinterpret_cast<char*>(base + d->Name), dll) != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + (d->OriginalFirstThunk ? d->OriginalFirstThunk
                                                                                      : d->FirstThunk));
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<char*>(byName->Name), name) == 0)
        return reinterpret_cast<void**>(&slots->u1.Function);
    }
  }
  return nullptr;
}

void SetSlot(void** slot, void* value) {
  DWORD old = 0;
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
  *slot = value;
  VirtualProtect(slot, sizeof *slot, old, &old);
}

}  // namespace

TFullPathLookups::TFullPathLookups() {
  if (CountedOriginal) return;  // one at a time
  Slot = ImportSlot("kernel32.dll", "GetFullPathNameA");
  if (!Slot) return;
  Original = *Slot;
  CountedOriginal = reinterpret_cast<TGetFullPathNameA>(Original);
  FullPathCalls = 0;
  SetSlot(Slot, reinterpret_cast<void*>(&CountedGetFullPathNameA));
}

TFullPathLookups::~TFullPathLookups() {
  if (!Slot) return;
  SetSlot(Slot, Original);
  CountedOriginal = nullptr;
}

std::size_t TFullPathLookups::Count() const { return Slot ? FullPathCalls : 0; }

}  // namespace ztest
