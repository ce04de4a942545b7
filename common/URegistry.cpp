// The registry and text helpers of UUtils.
#include "common/UHandles.h"
#include "common/UUtils.h"

#include <vector>

namespace {

constexpr REGSAM ReadAccess = KEY_READ;                // 0x20019
constexpr REGSAM WriteAccess = KEY_WRITE;              // 0x20006
constexpr REGSAM TreeAccess = KEY_READ | KEY_WRITE;    // 0x2001F

bool OpenKey(HKEY root, const std::string& key, REGSAM access, TRegKey& out) {
  return RegOpenKeyExA(root, key.c_str(), 0, access, out.Out()) == ERROR_SUCCESS;
}

// Opens the key if it exists, otherwise creates it along with any missing parents.
bool CreateKey(HKEY root, const std::string& key, TRegKey& out) {
  return RegCreateKeyExA(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, WriteAccess,
                         nullptr, out.Out(), nullptr) == ERROR_SUCCESS;
}

// Goes through CreateKey, so writing a value never needs the key to exist first. size is in bytes.
bool SetValue(HKEY root, const std::string& key, const std::string& name, DWORD type,
              const void* data, DWORD size) {
  TRegKey k;
  if (!CreateKey(root, key, k)) return false;
  return RegSetValueExA(k.Get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size) ==
         ERROR_SUCCESS;
}

}  // namespace

DWORD PlatformId() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;  // 148
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  return GetVersionExA(&info) ? info.dwPlatformId : 0;
#pragma GCC diagnostic pop
}

bool ReadRegString(HKEY root, const std::string& key, const std::string& name, std::string& text) {
  text.clear();
  TRegKey k;
  if (!OpenKey(root, key, ReadAccess, k)) return false;
  DWORD type = 0, size = 0;
  // With no buffer, this call yields only the type and byte count. Any type but REG_SZ is refused,
  // REG_EXPAND_SZ included.
  if (RegQueryValueExA(k.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  if (size == 0) return true;  // a value with no data at all is an empty text
  std::string data(size, '\0');
  // If the value has grown since the size was asked for, this fails and text stays empty.
  if (RegQueryValueExA(k.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data[0]),
                       &size) != ERROR_SUCCESS) {
    return false;
  }
  // The second call's size counts, as the value may have shrunk in between.
  data.resize(size);
  // Only the terminating zero goes; data stored without one keeps its last
  // character.
  if (!data.empty() && data.back() == '\0') data.pop_back();
  text = data;
  return true;
}

bool ReadRegDword(HKEY root, const std::string& key, const std::string& name, DWORD& value) {
  value = 0;
  TRegKey k;
  if (!OpenKey(root, key, ReadAccess, k)) return false;
  DWORD data = 0, size = sizeof data;
  // Data longer than four bytes makes the query fail, leaving value at 0.
  if (RegQueryValueExA(k.Get(), name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&data),
                       &size) != ERROR_SUCCESS)
    return false;
  value = data;
  return true;
}

bool WriteRegString(HKEY root, const std::string& key, const std::string& name, const std::string& text) {
  // The extra byte is the terminating zero, which ReadRegString takes off again: "abc" is stored
  // as 4 bytes.
  return SetValue(root, key, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

bool WriteRegDword(HKEY root, const std::string& key, const std::string& name, DWORD value) {
  return SetValue(root, key, name, REG_DWORD, &value, sizeof value);
}

bool CreateRegKey(HKEY root, const std::string& key) {
  TRegKey k;
  return CreateKey(root, key, k);
}

// False also when the key or the value was not there.
bool DeleteRegValue(HKEY root, const std::string& key, const std::string& name) {
  TRegKey k;
  if (!OpenKey(root, key, WriteAccess, k)) return false;
  return RegDeleteValueA(k.Get(), name.c_str()) == ERROR_SUCCESS;
}

void DeleteRegSubKeys(HKEY key) {
  DWORD count = 0, longest = 0;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, &longest, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
      count == 0)
    return;
  std::vector<char> name(longest + 1);
  // Highest index first, so that deleting does not shift the ones to come.
  for (DWORD i = count; i-- > 0;) {
    DWORD length = longest + 1;
    if (RegEnumKeyExA(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      continue;
    TRegKey sub;
    if (RegOpenKeyExA(key, name.data(), 0, TreeAccess, sub.Out()) != ERROR_SUCCESS) continue;
    // The NT family refuses to delete a key that still has subkeys; Windows
    // 95/98 removes the whole subtree by itself.
    if (PlatformId() == VER_PLATFORM_WIN32_NT) DeleteRegSubKeys(sub.Get());
    RegDeleteKeyA(key, name.data());
  }
}

// A key that cannot be opened counts as not empty, which ends the pruning in
// DeleteEmptyRegParents.
bool IsEmptyRegKey(HKEY root, const std::string& key) {
  TRegKey k;
  if (!OpenKey(root, key, ReadAccess, k)) return false;
  DWORD subKeys = 0, values = 0;
  return RegQueryInfoKeyA(k.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                          nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
         subKeys == 0 && values == 0;
}

namespace {

// Where pruning stops: a first-level key (its path has no backslash), and
// keep.
bool StopsPruning(const std::string& key, const std::string& keep) {
  // Registry names ignore case, so keep is compared in lower case.
  return LastCharPos(key, '\\') == 0 || (!keep.empty() && LowerCase(key) == LowerCase(keep));
}

// Deletes key from its parent; it must hold no subkeys. False when it stays.
bool DeleteRegLeaf(HKEY root, const std::string& key) {
  // p counts from 1, so it is also the index just after the backslash: for "A\BC" p is 2, the
  // parent "A" and the leaf "BC". The key must contain a backslash; both callers check
  // StopsPruning first.
  std::size_t p = LastCharPos(key, '\\');
  TRegKey parent;
  return OpenKey(root, key.substr(0, p - 1), TreeAccess, parent) &&
         RegDeleteKeyA(parent.Get(), key.c_str() + p) == ERROR_SUCCESS;
}

}  // namespace

// Leaves key itself alone and climbs until a parent must stay. From "Software\A\B\C" it tries
// "Software\A\B", then "Software\A", and stops at "Software".
void DeleteEmptyRegParents(HKEY root, const std::string& key, const std::string& keep) {
  for (std::string path = FolderOf(key); !path.empty(); path = FolderOf(path))
    if (StopsPruning(path, keep) || !IsEmptyRegKey(root, path) || !DeleteRegLeaf(root, path)) return;
}

// True means that the key could be opened, not that everything went. A first-level key or keep
// loses its subkeys but stays, with its values.
bool DeleteRegKeyTree(HKEY root, const std::string& key, const std::string& keep) {
  {
    // The block closes this handle before DeleteRegLeaf runs, since Windows keeps a deleted key
    // until its last handle is closed.
    TRegKey k;
    if (!OpenKey(root, key, TreeAccess, k)) return false;
    DeleteRegSubKeys(k.Get());
  }
  if (StopsPruning(key, keep)) return true;
  if (DeleteRegLeaf(root, key)) DeleteEmptyRegParents(root, key, keep);
  return true;
}

// Positions count from 1, and 0 means not found: "bc" in "abc" gives 2.
std::size_t FindText(const std::string& text, const std::string& pattern) {
  if (text.empty() || pattern.empty()) return 0;
  std::size_t p = text.find(pattern);
  return p == std::string::npos ? 0 : p + 1;
}

std::size_t LastCharPos(const std::string& text, char c) {
  std::size_t p = text.rfind(c);
  return p == std::string::npos ? 0 : p + 1;
}

// "C:\A\B" gives "C:\A". Without a backslash the result is empty, which also ends the loop in
// DeleteEmptyRegParents.
std::string FolderOf(const std::string& path) {
  std::size_t p = LastCharPos(path, '\\');
  return p > 0 ? path.substr(0, p - 1) : std::string();
}

std::string LowerCase(std::string text) {
  if (!text.empty()) CharLowerBuffA(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

// Changes only a to z; any other first character stays as it is.
std::string CapitaliseFirst(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

std::string SystemMessage(DWORD error) {
  char buf[512] = "";
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, buf,
                           sizeof buf, nullptr);
  std::string text(buf, n);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // The code of a change refused at a link has no text in Windows XP.
  if (text.empty() && error == ErrorLeadsElsewhere) return "The path leads through a link to another place.";
  return text.empty() ? "Error " + std::to_string(error) + "." : text;
}

bool ReadSharedCount(const std::string& file, DWORD& count) {
  return ReadRegDword(HKEY_LOCAL_MACHINE, SharedDllsKey, file, count);
}

bool WriteSharedCount(const std::string& file, DWORD count) {
  if (count == 0) {
    DWORD left = 0;
    return DeleteRegValue(HKEY_LOCAL_MACHINE, SharedDllsKey, file) || !ReadSharedCount(file, left);
  }
  return WriteRegDword(HKEY_LOCAL_MACHINE, SharedDllsKey, file, count);
}
