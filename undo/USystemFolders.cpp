#include "undo/USystemFolders.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "common/UHandles.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"

namespace {

constexpr DWORD PathBufferSize = 2 * MAX_PATH;

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// "\\?\C:\x" and "\\?\UNC\server\share\x" name the folders "C:\x" and
// "\\server\share\x"; "\\.\C:\x" too.
std::string WithoutDevicePrefix(const std::string& path) {
  if (StartsWith(path, "\\\\?\\UNC\\")) return "\\\\" + path.substr(8);
  if (StartsWith(path, "\\\\?\\") || StartsWith(path, "\\\\.\\")) return path.substr(4);
  return path;
}

// The length of the root of a full path: "c:\" is 3, "\\server\share" its
// whole length; 0 when the path has neither form.
std::size_t RootLength(const std::string& full) {
  if (full.size() >= 3 && full[1] == ':' && full[2] == '\\') return 3;
  if (!StartsWith(full, "\\\\")) return 0;
  std::size_t server = full.find('\\', 2);
  if (server == std::string::npos) return full.size();
  std::size_t share = full.find('\\', server + 1);
  return share == std::string::npos ? full.size() : share;
}

std::string FullPathName(const std::string& path) {
  char buf[PathBufferSize] = "";
  DWORD n = GetFullPathNameA(path.c_str(), PathBufferSize, buf, nullptr);
  if (n == 0 || n >= PathBufferSize) return std::string();
  std::string full(buf, n);
  // Short names (PROGRA~1) name the same folder as the long ones. The
  // generated ones always hold a "~", and the lookup is slow: only those.
  if (full.find('~') == std::string::npos) return full;
  char longBuf[PathBufferSize] = "";
  DWORD m = GetLongPathNameA(full.c_str(), longBuf, PathBufferSize);
  return m > 0 && m < PathBufferSize ? std::string(longBuf, m) : full;
}

void AddFolder(std::vector<std::string>& folders, const std::string& path) {
  if (path.empty()) return;
  std::string canonical = CanonicalFolder(path);
  if (!canonical.empty()) folders.push_back(canonical);
}

template <class TGetter>
void AddSystemCall(std::vector<std::string>& folders, TGetter get) {
  char buf[PathBufferSize] = "";
  UINT n = get(buf, PathBufferSize);
  if (n > 0 && n < PathBufferSize) AddFolder(folders, std::string(buf, n));
}

using TGetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);

// shell32 is loaded once, from the system folder, and stays for the process.
TGetFolderPath ShellGetFolderPath() {
  static const TLibrary shell(LoadSystemLibrary("shell32.dll"));
  return shell.Proc<TGetFolderPath>("SHGetFolderPathA");
}

void AddShellFolders(std::vector<std::string>& folders) {
  TGetFolderPath getFolderPath = ShellGetFolderPath();
  if (!getFolderPath) return;
  static const int ids[] = {
      CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_SYSTEMX86, CSIDL_FONTS, CSIDL_RESOURCES,
      CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON,
      CSIDL_PROGRAM_FILES_COMMONX86,
      CSIDL_PROFILE, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_PERSONAL, CSIDL_MYMUSIC,
      CSIDL_MYPICTURES, CSIDL_MYVIDEO, CSIDL_DESKTOPDIRECTORY, CSIDL_FAVORITES, CSIDL_STARTMENU,
      CSIDL_PROGRAMS, CSIDL_STARTUP, CSIDL_SENDTO, CSIDL_RECENT, CSIDL_TEMPLATES, CSIDL_NETHOOD,
      CSIDL_PRINTHOOD, CSIDL_COOKIES, CSIDL_HISTORY, CSIDL_INTERNET_CACHE, CSIDL_ADMINTOOLS,
      CSIDL_CDBURN_AREA,
      CSIDL_COMMON_APPDATA, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_DOCUMENTS,
      CSIDL_COMMON_MUSIC, CSIDL_COMMON_PICTURES, CSIDL_COMMON_VIDEO, CSIDL_COMMON_STARTMENU,
      CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_STARTUP, CSIDL_COMMON_TEMPLATES,
      CSIDL_COMMON_FAVORITES, CSIDL_COMMON_ADMINTOOLS,
  };
  for (int id : ids) {
    char buf[MAX_PATH] = "";
    if (SUCCEEDED(getFolderPath(nullptr, id | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT, buf)))
      AddFolder(folders, buf);
  }
}

// A REG_SZ or REG_EXPAND_SZ value, expanded.
std::string ReadRegPath(HKEY key, const char* name) {
  char buf[PathBufferSize] = "";
  DWORD type = 0, size = sizeof buf - 1;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS)
    return std::string();
  if (type == REG_SZ) return buf;
  if (type != REG_EXPAND_SZ) return std::string();
  char expanded[PathBufferSize] = "";
  DWORD n = ExpandEnvironmentStringsA(buf, expanded, PathBufferSize);
  return n > 0 && n <= PathBufferSize ? std::string(expanded) : std::string();
}

void AddRegistryFolders(std::vector<std::string>& folders) {
  // 32-bit programs on 64-bit Windows see the x86 values here; ProgramW6432Dir
  // names the other Program Files folder.
  TRegKey current;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ,
                    current.Out()) == ERROR_SUCCESS) {
    for (const char* name : {"ProgramFilesDir", "ProgramFilesDir (x86)", "ProgramW6432Dir",
                             "CommonFilesDir", "CommonFilesDir (x86)", "CommonW6432Dir"})
      AddFolder(folders, ReadRegPath(current.Get(), name));
  }

  TRegKey profiles;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList",
                    0, KEY_READ, profiles.Out()) != ERROR_SUCCESS)
    return;
  for (const char* name : {"ProfilesDirectory", "Default", "Public", "ProgramData"})
    AddFolder(folders, ReadRegPath(profiles.Get(), name));
  // Every user's profile folder, not only the current user's.
  char sid[256];
  for (DWORD i = 0;; ++i) {
    DWORD length = sizeof sid;
    if (RegEnumKeyExA(profiles.Get(), i, sid, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    TRegKey profile;
    if (RegOpenKeyExA(profiles.Get(), sid, 0, KEY_READ, profile.Out()) == ERROR_SUCCESS)
      AddFolder(folders, ReadRegPath(profile.Get(), "ProfileImagePath"));
  }
}

// Looked up at every check: the undo of a destination folder is rare, and a
// folder that the system names is then never missed.
std::vector<std::string> SystemFolders() {
  std::vector<std::string> folders;
  AddSystemCall(folders, [](char* b, UINT n) { return GetWindowsDirectoryA(b, n); });
  AddSystemCall(folders, [](char* b, UINT n) { return GetSystemWindowsDirectoryA(b, n); });
  AddSystemCall(folders, [](char* b, UINT n) { return GetSystemDirectoryA(b, n); });
  AddSystemCall(folders, [](char* b, UINT n) { return GetSystemWow64DirectoryA(b, n); });
  AddSystemCall(folders, [](char* b, UINT n) { return static_cast<UINT>(GetTempPathA(n, b)); });
  AddShellFolders(folders);
  AddRegistryFolders(folders);
  return folders;
}

bool IsSameOrParent(const std::string& folder, const std::string& other) {
  if (other.size() < folder.size() || other.compare(0, folder.size(), folder) != 0) return false;
  return other.size() == folder.size() || other[folder.size()] == '\\' || folder.back() == '\\';
}

}  // namespace

std::string CanonicalFolder(const std::string& path) {
  if (path.empty()) return std::string();
  std::string full = FullPathName(WithoutDevicePrefix(path));
  std::size_t root = RootLength(full);
  if (root == 0) return std::string();
  // Windows drops trailing dots and blanks of a path's last step: "C:\Windows."
  // and "C:\Windows \" are C:\Windows.
  while (full.size() > root && (full.back() == '\\' || full.back() == '.' || full.back() == ' '))
    full.pop_back();
  return LowerCase(full);
}

bool IsProtectedFolder(const std::string& folder) {
  std::string canonical = CanonicalFolder(folder);
  if (canonical.empty()) return true;
  if (canonical.size() <= RootLength(canonical)) return true;
  for (const std::string& system : SystemFolders())
    if (IsSameOrParent(canonical, system)) return true;
  return false;
}

bool HoldsIdeFolder(const std::string& folder) {
  std::string canonical = CanonicalFolder(folder);
  if (canonical.empty()) return true;
  for (int i = 1; i <= BorlandProductCount; ++i) {
    const TBorlandProduct& row = BorlandProduct(i);
    if (!row.Installed || row.RootFolder.empty()) continue;
    std::string ide = CanonicalFolder(row.RootFolder);
    if (!ide.empty() && IsSameOrParent(canonical, ide)) return true;
  }
  return false;
}

bool FolderHolds(const std::string& folder, const std::string& path) {
  std::string outer = CanonicalFolder(folder), inner = CanonicalFolder(path);
  return !outer.empty() && !inner.empty() && inner != outer && IsSameOrParent(outer, inner);
}
