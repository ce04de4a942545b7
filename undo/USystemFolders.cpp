#include "undo/USystemFolders.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "common/UHandles.h"
#include "common/UUtils.h"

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

// The full path with the long names of its steps.
std::string LongFullPathName(const std::string& path) {
  std::string full = FullPathName(path);
  if (full.empty()) return full;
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

// The known folders that only the shell of Windows Vista and later names
// (SHGetKnownFolderPath, looked up at run time): those the CSIDL list above
// lacks. Their ids, written out so that no GUID library is linked.
const GUID KnownFolderIds[] = {
    {0x374DE290, 0x123F, 0x4565, {0x91, 0x64, 0x39, 0xC4, 0x92, 0x5E, 0x46, 0x7B}},  // Downloads
    {0x4C5C32FF, 0xBB9D, 0x43B0, {0xB5, 0xB4, 0x2D, 0x72, 0xE5, 0x4E, 0xAA, 0xA4}},  // Saved Games
    {0xBFB9D5E0, 0xC6A9, 0x404C, {0xB2, 0xB2, 0xAE, 0x6D, 0xB6, 0xAF, 0x49, 0x68}},  // Links
    {0xA520A1A4, 0x1780, 0x4FF6, {0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16}},  // LocalLow
    {0x56784854, 0xC6CB, 0x462B, {0x81, 0x69, 0x88, 0xE3, 0x50, 0xAC, 0xB8, 0x82}},  // Contacts
    {0x7D1D3A04, 0xDEBB, 0x4115, {0x95, 0xCF, 0x2F, 0x29, 0xDA, 0x29, 0x20, 0xDA}},  // Searches
    {0x31C0DD25, 0x9439, 0x4F12, {0xBF, 0x41, 0x7F, 0xF4, 0xED, 0xA3, 0x87, 0x22}},  // 3D Objects
    {0xA52BBA46, 0xE9E1, 0x435F, {0xB3, 0xD9, 0x28, 0xDA, 0xA6, 0x48, 0xC0, 0xF6}},  // OneDrive
    {0xDFDF76A2, 0xC82A, 0x4D63, {0x90, 0x6A, 0x56, 0x44, 0xAC, 0x45, 0x73, 0x85}},  // Public
    {0x3D644C9B, 0x1FB8, 0x4F30, {0x9B, 0x45, 0xF6, 0x70, 0x23, 0x5F, 0x79, 0xC0}},  // Public Downloads
    {0x0762D272, 0xC50A, 0x4BB0, {0xA3, 0x82, 0x69, 0x7D, 0xCD, 0x72, 0x9B, 0x80}},  // the profiles' folder
    {0x62AB5D82, 0xFDC1, 0x4DC3, {0xA9, 0xDD, 0x07, 0x0D, 0x1D, 0x49, 0x5D, 0x97}},  // ProgramData
};

constexpr DWORD KnownFolderDontVerify = 0x4000;  // KF_FLAG_DONT_VERIFY
using TGetKnownFolderPath = HRESULT(WINAPI*)(const GUID&, DWORD, HANDLE, PWSTR*);
using TTaskMemFree = void(WINAPI*)(LPVOID);

void AddKnownFolders(std::vector<std::string>& folders) {
  static const TLibrary shell(LoadSystemLibrary("shell32.dll"));
  static const TLibrary ole(LoadSystemLibrary("ole32.dll"));
  auto getKnownFolderPath = shell.Proc<TGetKnownFolderPath>("SHGetKnownFolderPath");
  auto taskMemFree = ole.Proc<TTaskMemFree>("CoTaskMemFree");
  if (!getKnownFolderPath || !taskMemFree) return;  // before Windows Vista: the CSIDL list is all
  for (const GUID& id : KnownFolderIds) {
    PWSTR wide = nullptr;
    if (SUCCEEDED(getKnownFolderPath(id, KnownFolderDontVerify, nullptr, &wide)) && wide) {
      char buf[PathBufferSize] = "";
      if (WideCharToMultiByte(CP_ACP, 0, wide, -1, buf, sizeof buf, nullptr, nullptr) > 0) AddFolder(folders, buf);
    }
    if (wide) taskMemFree(wide);
  }
}

// The folders that a profile of any user holds by Windows' own design, by
// the names that Windows gives them (a folder moved elsewhere is found
// through the shell for the current user only); XP's names too.
const char* const ProfileFolderNames[] = {
    "Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos", "Favorites", "Links",
    "Saved Games", "Contacts", "Searches", "3D Objects", "OneDrive", "My Documents", "Start Menu",
    "Templates", "Cookies", "NetHood", "PrintHood", "Recent", "SendTo",
};
// Below these, everything is the programs' and Windows' own per-user data.
const char* const ProfileDataNames[] = {"AppData", "Application Data", "Local Settings"};

// Every user's profile folder: the ones the profile list names, the default
// and the public one.
std::vector<std::string> ProfileFolders() {
  std::vector<std::string> profiles;
  TRegKey list;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList", 0, KEY_READ,
                    list.Out()) == ERROR_SUCCESS) {
    for (const char* name : {"Default", "Public"}) AddFolder(profiles, ReadRegPath(list.Get(), name));
    char sid[256];
    for (DWORD i = 0;; ++i) {
      DWORD length = sizeof sid;
      if (RegEnumKeyExA(list.Get(), i, sid, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      TRegKey profile;
      if (RegOpenKeyExA(list.Get(), sid, 0, KEY_READ, profile.Out()) == ERROR_SUCCESS)
        AddFolder(profiles, ReadRegPath(profile.Get(), "ProfileImagePath"));
    }
  }
  if (TGetFolderPath getFolderPath = ShellGetFolderPath()) {
    char buf[MAX_PATH] = "";
    if (SUCCEEDED(getFolderPath(nullptr, CSIDL_PROFILE | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT, buf)))
      AddFolder(profiles, buf);
  }
  return profiles;
}

// The known folders that are refused themselves, and the folders below
// which everything is.
void KnownFolders(std::vector<std::string>& folders, std::vector<std::string>& roots) {
  AddShellFolders(folders);
  AddKnownFolders(folders);
  for (const std::string& profile : ProfileFolders()) {
    folders.push_back(profile);
    for (const char* name : ProfileFolderNames) AddFolder(folders, profile + "\\" + name);
    for (const char* name : ProfileDataNames) AddFolder(roots, profile + "\\" + name);
  }
  if (TGetFolderPath getFolderPath = ShellGetFolderPath()) {
    for (int id : {CSIDL_APPDATA, CSIDL_LOCAL_APPDATA}) {
      char buf[MAX_PATH] = "";
      if (SUCCEEDED(getFolderPath(nullptr, id | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT, buf)))
        AddFolder(roots, buf);
    }
  }
}

bool IsStrictlyBelow(const std::string& folder, const std::string& other) {
  return other.size() > folder.size() && IsSameOrParent(folder, other);
}

bool HoldsCommandCharacter(const std::string& folder) { return folder.find('%') != std::string::npos; }

// Whether folder is a link or lies inside one, or holds a name that
// cannot be looked at on its way: every existing step from the drive down.
bool PassesLink(const std::string& folder) {
  std::string full = FullPathName(folder);
  std::size_t root = RootLength(full);
  if (root == 0) return false;
  std::string drive = full.substr(0, root);
  return !LeadsInside(drive, full, nullptr, nullptr);
}

// The rules that a folder's text is judged by.
TFolderRule RuleOfText(const std::string& folder, const TMachine& machine) {
  if (!IsFullFolderPath(folder)) return frNotFullPath;
  if (HoldsCommandCharacter(folder)) return frCommandCharacter;
  if (IsProtectedFolder(folder) || IsBelowWindowsFolder(folder)) return frSystemFolder;
  if (IsKnownFolder(folder)) return frKnownFolder;
  if (HoldsIdeFolder(folder, machine.Ides)) return frIdeFolder;
  return frAccepted;
}

}  // namespace

std::string CanonicalFolder(const std::string& path) {
  if (path.empty()) return std::string();
  std::string full = LongFullPathName(WithoutDevicePrefix(path));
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

bool HoldsIdeFolder(const std::string& folder, const TMachineIdes& ides) {
  std::string canonical = CanonicalFolder(folder);
  if (canonical.empty()) return true;
  for (const TBorlandProduct& row : ides) {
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

bool IsFullFolderPath(const std::string& folder) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  std::string path = folder;
  if (!path.empty() && separator(path.back())) path.pop_back();
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (path.size() >= 2 && letter(path[0]) && path[1] == ':') return path.size() == 2 || separator(path[2]);
  // \\server\share: two separators, a server name, one separator, a share name.
  if (path.size() < 5 || !separator(path[0]) || !separator(path[1])) return false;
  std::size_t shareStart = path.find_first_of("\\/", 2);
  return shareStart != std::string::npos && shareStart > 2 && shareStart + 1 < path.size() &&
         !separator(path[shareStart + 1]);
}

bool IsBelowWindowsFolder(const std::string& folder) {
  std::string canonical = CanonicalFolder(folder);
  std::vector<std::string> windows;
  AddSystemCall(windows, [](char* b, UINT n) { return GetWindowsDirectoryA(b, n); });
  AddSystemCall(windows, [](char* b, UINT n) { return GetSystemWindowsDirectoryA(b, n); });
  for (const std::string& w : windows)
    if (!canonical.empty() && IsStrictlyBelow(w, canonical)) return true;
  return false;
}

bool IsKnownFolder(const std::string& folder) {
  std::string canonical = CanonicalFolder(folder);
  if (canonical.empty()) return false;
  std::vector<std::string> folders, roots;
  KnownFolders(folders, roots);
  for (const std::string& known : folders)
    if (canonical == known) return true;
  for (const std::string& root : roots)
    if (IsSameOrParent(root, canonical)) return true;
  return false;
}

TFolderRule DestinationRule(const std::string& folder, const TMachine& machine) {
  TFolderRule rule = RuleOfText(folder, machine);
  if (rule != frAccepted) return rule;
  // A folder that is a link or lies inside one is judged by where it really
  // leads; where Windows cannot tell that (Windows XP), it is refused.
  TFinalPathFunction finalPath = FinalPathFunction();
  if (!finalPath) return PassesLink(folder) ? frLink : frAccepted;
  std::string real = RealPath(folder, finalPath);
  if (real.empty() || CanonicalFolder(real) == CanonicalFolder(folder)) return frAccepted;
  rule = RuleOfText(real, machine);
  return rule == frNotFullPath ? frLink : rule;  // a place that no drive letter names
}

bool IsOneOfPlaces(const std::string& path, const std::vector<std::string>& places) {
  std::string canonical = CanonicalFolder(path), real = CanonicalFolder(RealPath(path));
  if (canonical.empty()) return false;
  for (const std::string& place : places) {
    std::string other = CanonicalFolder(place);
    if (other.empty()) continue;
    if (other == canonical || other == real) return true;
    std::string otherReal = CanonicalFolder(RealPath(place));
    if (!otherReal.empty() && (otherReal == canonical || otherReal == real)) return true;
  }
  return false;
}
