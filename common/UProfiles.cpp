#include "common/UProfiles.h"

#include "common/UUtils.h"

namespace {

// A value of type REG_SZ or REG_EXPAND_SZ, the latter expanded (the profile
// list keeps "%SystemDrive%\Users\..." that way).
bool ReadPathValue(HKEY root, const std::string& key, const char* name, std::string& path) {
  path.clear();
  TRegKey k;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, k.Out()) != ERROR_SUCCESS) return false;
  char data[MAX_PATH * 2] = "";
  DWORD type = 0, size = sizeof data - 1;
  if (RegQueryValueExA(k.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS)
    return false;
  data[size < sizeof data ? size : sizeof data - 1] = '\0';
  if (type == REG_SZ) {
    path = data;
  } else if (type == REG_EXPAND_SZ) {
    char expanded[MAX_PATH * 2] = "";
    DWORD n = ExpandEnvironmentStringsA(data, expanded, sizeof expanded);
    if (n == 0 || n > sizeof expanded) return false;
    path = expanded;
  } else {
    return false;
  }
  return !path.empty();
}

bool FileIsThere(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The profile of one subkey of the profile list; false for a system account
// or a profile without its folder.
bool ListedProfile(const std::string& sid, TUserProfile& profile) {
  if (sid.empty() || IsSystemAccount(sid) || sid.find('\\') != std::string::npos) return false;
  std::string folder;
  if (!ReadPathValue(HKEY_LOCAL_MACHINE, std::string(ProfileListKey) + "\\" + sid, "ProfileImagePath", folder))
    return false;
  profile = {sid, JoinPath(folder, "NTUSER.DAT")};
  return true;
}

// The default profile: the list's "Default" folder (Windows Vista and
// later), else "Default" in its "ProfilesDirectory"; only with a hive file.
bool DefaultProfile(TUserProfile& profile) {
  std::string folder;
  if (!ReadPathValue(HKEY_LOCAL_MACHINE, ProfileListKey, "Default", folder)) {
    if (!ReadPathValue(HKEY_LOCAL_MACHINE, ProfileListKey, "ProfilesDirectory", folder)) return false;
    folder = JoinPath(folder, "Default");
  }
  profile = {DefaultProfileName, JoinPath(folder, "NTUSER.DAT")};
  return FileIsThere(profile.HiveFile);
}

// Loading and unloading hives needs both privileges enabled in the token;
// an administrator holds them, disabled.
bool EnableHivePrivileges() {
  HANDLE opened = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &opened)) return false;
  THandle token(opened);
  bool all = true;
  for (const char* name : {SE_BACKUP_NAME, SE_RESTORE_NAME}) {
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid) ||
        !AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr) ||
        GetLastError() == ERROR_NOT_ALL_ASSIGNED)
      all = false;
  }
  return all;
}

}  // namespace

bool IsSystemAccount(const std::string& sid) {
  std::string upper = sid;
  for (char& c : upper)
    if (c == 's') c = 'S';
  return upper == "S-1-5-18" || upper == "S-1-5-19" || upper == "S-1-5-20";
}

std::vector<TUserProfile> UserProfiles() {
  std::vector<TUserProfile> profiles;
  TRegKey list;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ProfileListKey, 0, KEY_READ, list.Out()) == ERROR_SUCCESS) {
    char name[256];
    for (DWORD i = 0;; ++i) {
      DWORD size = sizeof name;
      LONG result = RegEnumKeyExA(list.Get(), i, name, &size, nullptr, nullptr, nullptr, nullptr);
      if (result == ERROR_NO_MORE_ITEMS) break;
      TUserProfile profile;
      if (result == ERROR_SUCCESS && ListedProfile(name, profile)) profiles.push_back(profile);
    }
  }
  TUserProfile fallback;
  if (DefaultProfile(fallback)) profiles.push_back(fallback);
  return profiles;
}

bool FindUserProfile(const std::string& name, TUserProfile& profile) {
  if (name == DefaultProfileName) return DefaultProfile(profile);
  return ListedProfile(name, profile);
}

bool TokenIsLocalSystem() {
  HANDLE opened = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) return false;
  THandle token(opened);
  union {
    TOKEN_USER User;
    BYTE Bytes[256];
  } info;
  DWORD size = 0;
  if (!GetTokenInformation(token.Get(), TokenUser, &info, sizeof info, &size)) return false;
  return IsWellKnownSid(info.User.User.Sid, WinLocalSystemSid) != FALSE;
}

std::string LoadedProfileKeyName(const TUserProfile& profile) { return "Zorvane-" + profile.Name; }

TProfileRegistry::TProfileRegistry(const TUserProfile& profile) {
  // A user who is logged on has the profile's hive loaded under the SID.
  if (profile.Name != DefaultProfileName &&
      RegOpenKeyExA(HKEY_USERS, profile.Name.c_str(), 0, KEY_READ | KEY_WRITE, Key.Out()) == ERROR_SUCCESS)
    return;
  if (!FileIsThere(profile.HiveFile)) {
    FError = ERROR_FILE_NOT_FOUND;
    return;
  }
  EnableHivePrivileges();
  std::string name = LoadedProfileKeyName(profile);
  LONG result = RegLoadKeyA(HKEY_USERS, name.c_str(), profile.HiveFile.c_str());
  if (result != ERROR_SUCCESS && RegUnLoadKeyA(HKEY_USERS, name.c_str()) == ERROR_SUCCESS) {
    // A run cut short while it had the hive loaded leaves it loaded under
    // this name of ours until Windows restarts: taken back, then loaded anew.
    result = RegLoadKeyA(HKEY_USERS, name.c_str(), profile.HiveFile.c_str());
  }
  if (result != ERROR_SUCCESS) {
    FError = static_cast<DWORD>(result);
    return;
  }
  LoadedName = name;
  result = RegOpenKeyExA(HKEY_USERS, name.c_str(), 0, KEY_READ | KEY_WRITE, Key.Out());
  if (result != ERROR_SUCCESS) FError = static_cast<DWORD>(result);
}

TProfileRegistry::~TProfileRegistry() {
  // Every key below the hive must be closed before it can go.
  Key.Close();
  if (!LoadedName.empty()) RegUnLoadKeyA(HKEY_USERS, LoadedName.c_str());
}
