#include "common/UWindowsFolders.h"

#include <windows.h>
#include <shlobj.h>

#include "common/UHandles.h"
#include "common/UUtils.h"

namespace {

constexpr DWORD PathBufferSize = 2 * MAX_PATH;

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
using TGetKnownFolderPath = HRESULT(WINAPI*)(const GUID&, DWORD, HANDLE, PWSTR*);
using TTaskMemFree = void(WINAPI*)(LPVOID);

// The shell's functions for one lookup, from the system folder; released
// with it.
class TShell {
public:
  TShell()
      : Shell(LoadSystemLibrary("shell32.dll")), Ole(LoadSystemLibrary("ole32.dll")),
        GetFolderPath(Shell.Proc<TGetFolderPath>("SHGetFolderPathA")),
        GetKnownFolderPath(Shell.Proc<TGetKnownFolderPath>("SHGetKnownFolderPath")),
        TaskMemFree(Ole.Proc<TTaskMemFree>("CoTaskMemFree")) {}
  TShell(const TShell&) = delete;
  TShell& operator=(const TShell&) = delete;

  // SHGetFolderPathA of a CSIDL, without checking that the folder exists;
  // empty when the shell does not name it.
  std::string FolderPath(int csidl) const {
    char buf[MAX_PATH] = "";
    if (!GetFolderPath ||
        FAILED(GetFolderPath(nullptr, csidl | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT, buf)))
      return std::string();
    return buf;
  }
  // SHGetKnownFolderPath (Windows Vista and later, looked up), in ANSI;
  // empty before Vista and when the shell does not name it.
  std::string KnownFolderPath(const GUID& id) const {
    constexpr DWORD KnownFolderDontVerify = 0x4000;  // KF_FLAG_DONT_VERIFY
    if (!GetKnownFolderPath || !TaskMemFree) return std::string();
    PWSTR wide = nullptr;
    std::string path;
    if (SUCCEEDED(GetKnownFolderPath(id, KnownFolderDontVerify, nullptr, &wide)) && wide) {
      char buf[PathBufferSize] = "";
      if (WideCharToMultiByte(CP_ACP, 0, wide, -1, buf, sizeof buf, nullptr, nullptr) > 0) path = buf;
    }
    if (wide) TaskMemFree(wide);
    return path;
  }

private:
  TLibrary Shell;
  TLibrary Ole;
  TGetFolderPath GetFolderPath;
  TGetKnownFolderPath GetKnownFolderPath;
  TTaskMemFree TaskMemFree;
};

// The shell's folders: Windows' own and the current user's.
const int ShellFolderIds[] = {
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

// The known folders that only the shell of Windows Vista and later names:
// those the CSIDL list above lacks. Their ids, written out so that no GUID
// library is linked.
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

constexpr char ProfileListKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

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

// Every user's profile folder that the profile list names.
void AddListedProfiles(HKEY list, std::vector<std::string>& profiles) {
  char sid[256];
  for (DWORD i = 0;; ++i) {
    DWORD length = sizeof sid;
    if (RegEnumKeyExA(list, i, sid, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    TRegKey profile;
    if (RegOpenKeyExA(list, sid, 0, KEY_READ, profile.Out()) == ERROR_SUCCESS)
      AddFolder(profiles, ReadRegPath(profile.Get(), "ProfileImagePath"));
  }
}

// What the registry names of Windows' own folders: both Program Files
// folders (32-bit programs on 64-bit Windows see the x86 values under the
// plain names; ProgramW6432Dir names the other one), the profiles' folder,
// the default and public profiles, ProgramData, every user's profile.
void AddRegistryFolders(std::vector<std::string>& folders) {
  TRegKey current;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ,
                    current.Out()) == ERROR_SUCCESS) {
    for (const char* name : {"ProgramFilesDir", "ProgramFilesDir (x86)", "ProgramW6432Dir",
                             "CommonFilesDir", "CommonFilesDir (x86)", "CommonW6432Dir"})
      AddFolder(folders, ReadRegPath(current.Get(), name));
  }
  TRegKey profiles;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ProfileListKey, 0, KEY_READ, profiles.Out()) != ERROR_SUCCESS) return;
  for (const char* name : {"ProfilesDirectory", "Default", "Public", "ProgramData"})
    AddFolder(folders, ReadRegPath(profiles.Get(), name));
  AddListedProfiles(profiles.Get(), folders);
}

// Every user's profile folder: the ones the profile list names, the default
// and the public one, and the current user's as the shell names it.
std::vector<std::string> ProfileFolders(const TShell& shell) {
  std::vector<std::string> profiles;
  TRegKey list;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ProfileListKey, 0, KEY_READ, list.Out()) == ERROR_SUCCESS) {
    for (const char* name : {"Default", "Public"}) AddFolder(profiles, ReadRegPath(list.Get(), name));
    AddListedProfiles(list.Get(), profiles);
  }
  AddFolder(profiles, shell.FolderPath(CSIDL_PROFILE));
  return profiles;
}

}  // namespace

TWindowsFolders LookUpWindowsFolders() {
  TWindowsFolders folders;
  AddSystemCall(folders.Windows, [](char* b, UINT n) { return GetWindowsDirectoryA(b, n); });
  AddSystemCall(folders.Windows, [](char* b, UINT n) { return GetSystemWindowsDirectoryA(b, n); });
  folders.System = folders.Windows;
  AddSystemCall(folders.System, [](char* b, UINT n) { return GetSystemDirectoryA(b, n); });
  AddSystemCall(folders.System, [](char* b, UINT n) { return GetSystemWow64DirectoryA(b, n); });
  AddSystemCall(folders.System, [](char* b, UINT n) { return static_cast<UINT>(GetTempPathA(n, b)); });

  const TShell shell;
  // The shell's folders are Windows' own and known folders alike.
  for (int id : ShellFolderIds) {
    std::string path = shell.FolderPath(id);
    AddFolder(folders.System, path);
    AddFolder(folders.Known, path);
  }
  AddRegistryFolders(folders.System);

  for (const GUID& id : KnownFolderIds) AddFolder(folders.Known, shell.KnownFolderPath(id));
  for (const std::string& profile : ProfileFolders(shell)) {
    folders.Known.push_back(profile);
    folders.Profiles.push_back(profile);
    for (const char* name : ProfileFolderNames) AddFolder(folders.Known, profile + "\\" + name);
    for (const char* name : ProfileDataNames) AddFolder(folders.ProfileData, profile + "\\" + name);
  }
  for (int id : {CSIDL_APPDATA, CSIDL_LOCAL_APPDATA}) AddFolder(folders.ProfileData, shell.FolderPath(id));
  return folders;
}
