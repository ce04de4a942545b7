// Test support: scratch folders and registry keys, files, processes and
// windows, for tests that run against Wine's real Win32.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/ZWindowIds.h"

namespace ztest {

// Puts a variable of the process-wide state back as it was when the test
// took it, however the test ends.
template <class T>
class TRestore {
public:
  explicit TRestore(T& variable) : Variable(variable), Saved(variable) {}
  ~TRestore() { Variable = Saved; }
  TRestore(const TRestore&) = delete;
  TRestore& operator=(const TRestore&) = delete;

private:
  T& Variable;
  T Saved;
};

// The folder of the running test program (the build's bin folder) and the
// build tree above it.
std::string BinDir();
std::string BuildDir();

// A fresh folder under C:\ztest, removed with everything in it at the end.
class TTempDir {
public:
  explicit TTempDir(const std::string& name = "t");
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const std::string& Path() const { return Dir; }
  std::string operator/(const std::string& relative) const { return Dir + "\\" + relative; }

private:
  std::string Dir;
};

// Removes a folder tree; refuses anything outside C:\ztest, C:\ztest-* and
// the folder ztest of another drive.
void RemoveTree(const std::string& folder);

// A fresh registry key (HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE) under
// Software\ZorvaneTests, deleted with its subtree at the end.
class TScratchKey {
public:
  explicit TScratchKey(HKEY root = HKEY_CURRENT_USER);
  ~TScratchKey();
  TScratchKey(const TScratchKey&) = delete;
  TScratchKey& operator=(const TScratchKey&) = delete;
  HKEY Root() const { return RootKey; }
  const std::string& Path() const { return KeyPath; }
  std::string operator/(const std::string& sub) const { return KeyPath + "\\" + sub; }

private:
  HKEY RootKey;
  std::string KeyPath;
};

// Deletes a key with its subtree (not through the code under test).
void DeleteKeyTree(HKEY root, const std::string& key);
bool KeyExists(HKEY root, const std::string& key);
// Raw registry access for fixtures.
void SetRegValue(HKEY root, const std::string& key, const std::string& name, DWORD type,
                 const std::string& data);
bool GetRegValue(HKEY root, const std::string& key, const std::string& name, DWORD& type,
                 std::string& data);
// A value's data as the registry holds it: a REG_SZ with its terminating
// zero, a REG_DWORD as its four bytes.
inline std::string Sz(const std::string& text) { return text + '\0'; }
inline std::string Dword(DWORD value) { return std::string(reinterpret_cast<const char*>(&value), sizeof value); }
// A value that a key must hold, with its type.
struct TRegValue {
  const char* Name;
  DWORD Type;
  std::string Data;
};
// Expects every value in key, each with its type and data.
void ExpectRegValues(HKEY root, const std::string& key, const std::vector<TRegValue>& values);

// The setup program's payload files by resource number, as the build
// gathered them (the build's resources\payload.lst).
std::map<int, std::string> PayloadFiles();

// Files.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
bool DirExists(const std::string& path);
void MakeDirs(const std::string& path);
// Makes name inside folder a Unix symbolic link to target (relative to
// folder), the way a junction shows under Wine: a folder with
// FILE_ATTRIBUTE_REPARSE_POINT. Wine's CreateSymbolicLinkA makes nothing, so
// the link is made by the Linux ln, started through Wine. False on failure.
bool MakeFolderLink(const std::string& folder, const std::string& target, const std::string& name);
// Removes such a link from the Linux side (Wine's RemoveDirectoryA would
// remove the folder it leads to when that is empty).
bool RemoveUnixLink(const std::string& folder, const std::string& name);

// Makes a folder refuse (on) or take again (off) every new entry, from the
// Linux side: the immutable attribute (chattr), which binds root too, where
// Wine run by root ignores the Unix permissions. False when it did not take
// (a file system without the attribute).
bool SetFolderImmutable(const std::string& folder, bool on);
// Whether a file can be created (and is deleted again) in folder.
bool FolderTakesFiles(const std::string& folder);

// Whether the platform refuses to open a read-only file for writing. Wine
// run by root does not (root may write any file), Windows always does.
bool ReadOnlyIsEnforced();

// A program's bytes with another file version in its version information
// (two 32-bit halves, the product version as it was): the uninstaller as
// another release built it. Throws when the bytes hold no version
// information.
std::string WithFileVersion(std::string program, DWORD mostSignificant, DWORD leastSignificant);

// Every file below folder, as paths relative to it, sorted.
std::vector<std::string> ListFiles(const std::string& folder);

// The DLLs that a program's import table names (lower case), read from its
// file.
std::vector<std::string> ImportedDlls(const std::string& exe);
// Whether a DLL is one of Windows' KnownDLLs that our programs may import
// (HKLM\System\CurrentControlSet\Control\Session Manager\KnownDLLs of
// Windows 7 to 11): Windows always loads those from the system folder.
bool IsKnownDll(const std::string& name);

// Starts a program and waits for it to end; returns its exit code, or -1 if
// it could not be started, or -2 on a time-out (the process is then ended).
int RunProcess(const std::string& commandLine, const std::string& currentDir = "",
               DWORD timeoutMs = 60000);

// Runs a program that is to show nothing, watching it from this process the
// whole time: every top-level window of the process that is visible at one
// of the looks (EnumWindows, polled until the process ends) is added to shown
// as "class: title". Returns the exit code as RunProcess does.
int RunProcessWatchingWindows(const std::string& commandLine, std::vector<std::string>& shown,
                              const std::string& currentDir = "", DWORD timeoutMs = 300000);

// A started process that the test drives, ended at the end if still running.
class TProcess {
public:
  TProcess() = default;
  ~TProcess();
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;
  bool Start(const std::string& commandLine, const std::string& currentDir = "");
  DWORD Id() const { return Info.dwProcessId; }
  HANDLE Handle() const { return Info.hProcess; }
  // Waits for the end; returns the exit code, or -2 on a time-out.
  int Wait(DWORD timeoutMs = 60000);
  bool Running() const;

private:
  PROCESS_INFORMATION Info = {};
};

// Ends every process that the process parent started and that still runs
// (a compiler left by a setup program that was ended), and waits for each
// to be gone; the file names of their programs, lower case. A process that
// only carries parent's id as its parent's, from an earlier process of that
// id, is older than parent and left alone.
std::vector<std::string> EndChildProcesses(const TProcess& parent);

// Calls pred until it is true or the time is up, pumping this thread's
// messages in between; returns pred's last answer.
bool WaitUntil(const std::function<bool()>& pred, DWORD timeoutMs = 10000);

// The visible top-level window of a process, or of a process it started,
// with the given title (any title when empty) and class (any when null);
// null when none.
HWND FindProcessWindow(DWORD processId, const std::string& title, const char* className = nullptr);
// Waits for such a window.
HWND WaitProcessWindow(DWORD processId, const std::string& title, DWORD timeoutMs = 15000,
                       const char* className = nullptr);
// WM_GETTEXT of a window (also of another process's control).
std::string WindowText(HWND wnd);
// The text of a message box window.
std::string MessageBoxText(HWND box);
// Whether a window fits the smallest screen the programs are made for,
// 1024x768.
bool FitsSmallScreen(HWND wnd);

// Counts this program's calls of GetFullPathNameA (every canonical path
// comparison makes one) for as long as it lives, through its import table:
// how often a piece of the product's code looks a path up, whatever the
// machine's speed. One at a time.
class TFullPathLookups {
public:
  TFullPathLookups();
  ~TFullPathLookups();
  TFullPathLookups(const TFullPathLookups&) = delete;
  TFullPathLookups& operator=(const TFullPathLookups&) = delete;
  bool Hooked() const { return Slot != nullptr; }
  // The calls since it was made.
  std::size_t Count() const;

private:
  void** Slot = nullptr;
  void* Original = nullptr;
};

}  // namespace ztest
