#include "common/UUtils.h"

#include "common/UHandles.h"
#include "common/UTypes.h"

namespace {

bool TooLong(const std::string& path) { return path.size() > MaxPathLength; }

std::string SystemFolder() {
  char buf[MAX_PATH + 1] = "";
  UINT n = GetSystemDirectoryA(buf, sizeof buf);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

// The folders that DeleteTree passes over: "." and "..", and any other name
// that begins with a dot.
bool IsDotName(const char* name) { return name[0] == '.'; }

bool IsLink(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Whether a path names no folder or a whole drive: "", "\", "C:", "C:\".
bool IsDriveRoot(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && IsSeparator(path[end - 1])) --end;
  return end == 0 || (end == 2 && path[1] == ':');
}

// A folder that is a reparse point is left as it is: not emptied, and not
// unlinked either, since Wine's RemoveDirectoryA on a link to an empty
// folder removes that folder instead. It stays behind, reported.
DWORD KeepLinkedFolder() { return dtFolderNotRemoved; }

// Whether a file has names besides this one (hard links).
bool HasOtherNames(const std::string& path) {
  TFileHandle file(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  return file && GetFileInformationByHandle(file.Get(), &info) && info.nNumberOfLinks > 1;
}

DWORD DeleteChildren(const std::string& folder) {
  DWORD result = 0;
  std::string mask = folder + "\\*.*";
  if (TooLong(mask)) return dtFolderNotRemoved;
  WIN32_FIND_DATAA entry;
  TFindHandle listing(FindFirstFileA(mask.c_str(), &entry));
  if (!listing.Valid()) return 0;  // nothing to list is no error by itself
  do {
    bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (isFolder && IsDotName(entry.cFileName)) continue;
    std::string child = folder + "\\" + entry.cFileName;
    if (TooLong(child)) {
      result |= isFolder ? dtFolderNotRemoved : dtFileNotDeleted;
    } else if (isFolder && IsLink(entry.dwFileAttributes)) {
      result |= KeepLinkedFolder();
    } else if (isFolder) {
      result |= DeleteTree(child, false);
    } else if (!DeleteFileA(child.c_str())) {
      result |= dtFileNotDeleted;
    }
  } while (FindNextFileA(listing.Get(), &entry));
  if (!listing.Close()) result |= dtListingNotClosed;
  return result;
}

}  // namespace

std::string FullPathName(const std::string& path) {
  char buf[2 * MAX_PATH] = "";
  DWORD n = GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// "\\?\C:\x" and "\\?\UNC\server\share\x" name the folders "C:\x" and
// "\\server\share\x"; "\\.\C:\x" too.
std::string WithoutDevicePrefix(const std::string& path) {
  if (StartsWith(path, "\\\\?\\UNC\\")) return "\\\\" + path.substr(8);
  if (StartsWith(path, "\\\\?\\") || StartsWith(path, "\\\\.\\")) return path.substr(4);
  return path;
}

// The full path with the long names of its steps.
std::string LongFullPathName(const std::string& path) {
  std::string full = FullPathName(path);
  if (full.empty()) return full;
  // Short names (PROGRA~1) name the same folder as the long ones. The
  // generated ones always hold a "~", and the lookup is slow: only those.
  if (full.find('~') == std::string::npos) return full;
  char longBuf[2 * MAX_PATH] = "";
  DWORD m = GetLongPathNameA(full.c_str(), longBuf, sizeof longBuf);
  return m > 0 && m < sizeof longBuf ? std::string(longBuf, m) : full;
}

}  // namespace

std::size_t PathRootLength(const std::string& full) {
  if (full.size() >= 3 && full[1] == ':' && full[2] == '\\') return 3;
  if (!StartsWith(full, "\\\\")) return 0;
  std::size_t server = full.find('\\', 2);
  if (server == std::string::npos) return full.size();
  std::size_t share = full.find('\\', server + 1);
  return share == std::string::npos ? full.size() : share;
}

std::string CanonicalFolder(const std::string& path) {
  if (path.empty()) return std::string();
  std::string full = LongFullPathName(WithoutDevicePrefix(path));
  std::size_t root = PathRootLength(full);
  if (root == 0) return std::string();
  // Windows drops trailing dots and blanks of a path's last step: "C:\Windows."
  // and "C:\Windows \" are C:\Windows.
  while (full.size() > root && (full.back() == '\\' || full.back() == '.' || full.back() == ' '))
    full.pop_back();
  return LowerCase(full);
}

std::string JoinPath(const std::string& folder, const std::string& relative) {
  if (folder.empty()) return relative;
  if (folder.back() == '\\' || relative.empty() || relative.front() == '\\') return folder + relative;
  return folder + "\\" + relative;
}

DWORD ForceDirectories(const std::string& path) {
  if (TooLong(path)) return ERROR_FILENAME_EXCED_RANGE;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !IsSeparator(path[i])) continue;
    if (i > 0 && path[i - 1] == ':') continue;  // a drive such as C:
    std::string prefix = path.substr(0, i);
    if (!CreateDirectoryA(prefix.c_str(), nullptr)) {
      DWORD error = GetLastError();
      if (error != ERROR_ALREADY_EXISTS) return error;
    }
  }
  return 0;
}

DWORD DeleteTree(const std::string& folder, bool keepFolder) {
  // An empty name would list the root of the current drive, and a drive's
  // root is never a folder of ours to empty.
  if (IsDriveRoot(folder)) return dtFolderNotRemoved;
  DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && IsLink(attributes)) return KeepLinkedFolder();
  DWORD result = DeleteChildren(folder);
  if (keepFolder) return result;

  WIN32_FIND_DATAA self;
  TFindHandle lookup(TooLong(folder) ? INVALID_HANDLE_VALUE : FindFirstFileA(folder.c_str(), &self));
  if (!lookup.Valid()) return result | dtFolderMissing;
  if (!RemoveDirectoryA(folder.c_str())) result |= dtFolderNotRemoved;
  if (!lookup.Close()) result |= dtLookupNotClosed;
  return result;
}

DWORD ExtractResource(int32_t n, const std::string& path) {
  if (TooLong(path)) return ERROR_FILENAME_EXCED_RANGE;
  HRSRC info = FindResourceA(nullptr, MAKEINTRESOURCEA(n), "ZORVANE");
  if (!info) return GetLastError();
  HGLOBAL loaded = LoadResource(nullptr, info);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return GetLastError();
  DWORD size = SizeofResource(nullptr, info);

  // A hard link is replaced as a name: written in place, the new bytes
  // would reach the file's other names too.
  if (HasOtherNames(path)) DeleteFileA(path.c_str());
  TFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return GetLastError();
  DWORD error = WriteAll(file.Get(), data, size);
  if (error == 0) return 0;
  // A payload file cut short (a full disk) must not be taken for the real
  // one: packages would be built from it. Nothing stays under its name.
  file.Reset();
  DeleteFileA(path.c_str());
  return error;
}

bool GetFileVersion(const std::string& path, DWORD& mostSignificant, DWORD& leastSignificant) {
  TFileVersions versions;
  if (!GetFileVersions(path, versions)) return false;
  mostSignificant = static_cast<DWORD>(versions.Product >> 32);
  leastSignificant = static_cast<DWORD>(versions.Product);
  return true;
}

bool GetFileVersions(const std::string& path, TFileVersions& versions) {
  using TSize = DWORD(WINAPI*)(LPCSTR, LPDWORD);
  using TInfo = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
  using TQuery = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);
  if (TooLong(path)) return false;

  TLibrary version(LoadSystemLibrary("version.dll"));
  auto getSize = version.Proc<TSize>("GetFileVersionInfoSizeA");
  auto getInfo = version.Proc<TInfo>("GetFileVersionInfoA");
  auto query = version.Proc<TQuery>("VerQueryValueA");
  if (!getSize || !getInfo || !query) return false;

  DWORD handle = 0;
  DWORD size = getSize(path.c_str(), &handle);
  if (size == 0) return false;
  std::string info(size, '\0');
  if (!getInfo(path.c_str(), 0, size, &info[0])) return false;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  if (!query(info.data(), "\\", reinterpret_cast<LPVOID*>(&fixed), &fixedSize) || !fixed ||
      fixedSize < sizeof(VS_FIXEDFILEINFO))
    return false;
  versions.Product = (static_cast<uint64_t>(fixed->dwProductVersionMS) << 32) | fixed->dwProductVersionLS;
  versions.File = (static_cast<uint64_t>(fixed->dwFileVersionMS) << 32) | fixed->dwFileVersionLS;
  return true;
}

void HardenDllSearch() {
  using TSetDirs = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  auto setDirs = kernel ? reinterpret_cast<TSetDirs>(reinterpret_cast<void*>(
                              GetProcAddress(kernel, "SetDefaultDllDirectories")))
                        : nullptr;
  if (setDirs) setDirs(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

HMODULE LoadSystemLibrary(const char* name) {
  // The flag is known since Windows 8 (and Windows 7 with KB2533623); it
  // keeps an activation context's side-by-side redirection, which comctl32
  // needs. Older systems refuse it and get the system folder's full path.
  HMODULE module = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module) return module;
  std::string folder = SystemFolder();
  if (folder.empty()) return nullptr;
  return LoadLibraryA(JoinPath(folder, name).c_str());
}

void InitCommonControlsFromSystem() {
  using TInit = void(WINAPI*)();
  // Stays loaded for the life of the process: its window classes are used
  // until the program ends.
  HMODULE comctl = LoadSystemLibrary("comctl32.dll");
  auto init = comctl ? reinterpret_cast<TInit>(reinterpret_cast<void*>(
                           GetProcAddress(comctl, "InitCommonControls")))
                     : nullptr;
  if (init) init();
}

std::vector<std::string> CommandLineArguments(const char* commandLine) {
  std::vector<std::string> arguments;
  const char* p = commandLine ? commandLine : "";
  bool first = true;  // the program name is not an argument
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    std::string argument;
    bool quoted = false;
    for (; *p && (quoted || (*p != ' ' && *p != '\t')); ++p) {
      if (*p == '"') quoted = !quoted;
      else argument += *p;
    }
    if (!first) arguments.push_back(argument);
    first = false;
  }
  return arguments;
}
