// Where a path really leads: the final path that Windows tells of an open
// file or folder, and the check that a change below a folder of the
// programs' own stays inside it, whatever links lie on the way.
#include "common/UHandles.h"
#include "common/UUtils.h"

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// "\\?\C:\x" is "C:\x", "\\?\UNC\server\share\x" is "\\server\share\x".
std::string PlainForm(const std::string& path) {
  if (StartsWith(path, "\\\\?\\UNC\\")) return "\\\\" + path.substr(8);
  if (StartsWith(path, "\\\\?\\")) return path.substr(4);
  return path;
}

// Whether inner is outer or lies inside it; both full paths, letter case
// ignored.
bool SameOrInside(const std::string& outer, const std::string& inner) {
  std::string o = LowerCase(outer), i = LowerCase(inner);
  while (o.size() > 3 && o.back() == '\\') o.pop_back();
  while (i.size() > 3 && i.back() == '\\') i.pop_back();
  if (i.size() < o.size() || i.compare(0, o.size(), o) != 0) return false;
  return i.size() == o.size() || i[o.size()] == '\\' || o.back() == '\\';
}

// A wide text in the ANSI code page, as the ANSI calls give it.
std::string AnsiText(const wchar_t* text, int length) {
  int n = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, text, length, &ansi[0], n, nullptr, nullptr);
  return ansi;
}

// The errors of a name that is not there (nor can be, below a file).
bool IsAbsentError(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY ||
         error == ERROR_INVALID_NAME;
}

// What is at one step of a path.
enum TStep { stAbsent, stFolder, stFile, stLink };

// A reparse point (junction, symbolic link, mount point) is a link. So is a
// name that is there but cannot be looked at: under Wine, a symbolic link
// that leads nowhere, which a write would follow and create its target
// (FindFirstFileA finds its name, but nothing to tell of it).
TStep StepAt(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return stLink;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? stFolder : stFile;
  }
  if (!IsAbsentError(GetLastError())) return stFile;  // held, or without rights: judged by its real place
  WIN32_FIND_DATAA entry;
  TFindHandle found(FindFirstFileA(path.c_str(), &entry));
  if (found.Valid()) return stFile;
  return IsAbsentError(GetLastError()) ? stAbsent : stLink;
}

// The steps of path below root, each as the whole path up to it.
std::vector<std::string> StepsBelow(const std::string& root, const std::string& path) {
  std::vector<std::string> steps;
  std::size_t at = root.size();
  while (at < path.size()) {
    if (path[at] == '\\') ++at;
    std::size_t end = path.find('\\', at);
    if (end == std::string::npos) end = path.size();
    if (end > at) steps.push_back(path.substr(0, end));
    at = end;
  }
  return steps;
}

}  // namespace

TFinalPathFunction FinalPathFunction() {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  return kernel ? reinterpret_cast<TFinalPathFunction>(
                      reinterpret_cast<void*>(GetProcAddress(kernel, "GetFinalPathNameByHandleW")))
                : nullptr;
}

std::string FinalPathName(const std::string& path, TFinalPathFunction finalPath) {
  if (!finalPath || path.empty()) return std::string();
  // No right but to read the attributes: a file that another program holds
  // open without sharing opens all the same.
  TFileHandle handle(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle) return std::string();
  std::wstring buf(2 * MAX_PATH, L'\0');
  DWORD n = finalPath(handle.Get(), &buf[0], static_cast<DWORD>(buf.size()), 0);
  if (n >= buf.size()) {
    buf.assign(n + 1, L'\0');
    n = finalPath(handle.Get(), &buf[0], static_cast<DWORD>(buf.size()), 0);
  }
  if (n == 0 || n >= buf.size()) return std::string();
  return PlainForm(AnsiText(buf.data(), static_cast<int>(n)));
}

std::string RealPath(const std::string& path, TFinalPathFunction finalPath) {
  std::string probe = FullPathName(path), rest;
  if (!finalPath || probe.empty()) return std::string();
  for (;;) {
    if (StepAt(probe) != stAbsent) {
      std::string real = FinalPathName(probe, finalPath);
      return real.empty() || rest.empty() ? real : JoinPath(real, rest);
    }
    std::string parent = FolderOf(probe);
    if (parent.size() == 2 && parent[1] == ':') parent += '\\';
    if (parent.empty() || parent.size() >= probe.size()) return std::string();
    std::string name = probe.substr(probe.find_last_of('\\') + 1);
    rest = rest.empty() ? name : name + "\\" + rest;
    probe = parent;
  }
}

TChangeRoot::TChangeRoot(const std::string& root, TFinalPathFunction finalPath)
    : Root(root), Full(FullPathName(root)), FinalPath(finalPath) {
  if (!Full.empty()) Real = RealPath(Full, finalPath);
}

bool LeadsInside(const std::string& root, const std::string& path, std::string* link, TFinalPathFunction finalPath) {
  return LeadsInside(TChangeRoot(root, finalPath), path, link);
}

bool LeadsInside(const TChangeRoot& root, const std::string& path, std::string* link) {
  const std::string& outer = root.Full;
  const TFinalPathFunction finalPath = root.FinalPath;
  std::string inner = FullPathName(path);
  if (link) link->clear();
  if (outer.empty() || inner.empty() || !SameOrInside(outer, inner)) {
    if (link) *link = path;
    return false;
  }
  // Every step below the root, as far as the path exists: none may be a
  // link, whatever Windows can tell of where it leads.
  std::string deepest = outer;
  for (const std::string& step : StepsBelow(outer, inner)) {
    TStep kind = StepAt(step);
    if (kind == stAbsent) break;  // nothing below it exists either
    if (kind == stLink) {
      if (link) *link = step;
      return false;
    }
    deepest = step;
    if (kind == stFile) break;  // nothing can be below a file
  }
  // Where Windows tells final paths, the deepest existing step must really
  // lie inside the root's real place: under Wine a link to a file shows no
  // attribute at all, and only its final path gives it away.
  const std::string& outerReal = root.Real;
  std::string innerReal = FinalPathName(deepest, finalPath);
  if (outerReal.empty() || innerReal.empty() || SameOrInside(outerReal, innerReal)) return true;
  if (link) {
    // The first step whose real place is not inside its folder's: the link.
    *link = deepest;
    std::string above = outerReal;
    for (const std::string& step : StepsBelow(outer, deepest)) {
      std::string real = FinalPathName(step, finalPath);
      if (real.empty() || !SameOrInside(above, real) || LowerCase(FolderOf(real)) != LowerCase(above)) {
        *link = step;
        break;
      }
      above = real;
    }
  }
  return false;
}

bool ListedFileLeadsElsewhere(const TChangeRoot& root, const std::string& file) {
  // Under Wine a link to a file shows as a plain file in the listing: only
  // its final path gives it away.
  std::string real = FinalPathName(file, root.FinalPath);
  if (real.empty() || root.Real.empty()) return !LeadsInside(root, file);
  return !SameOrInside(root.Real, real);
}

bool IsHoldablePath(const std::string& path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    char c = i < path.size() ? path[i] : '\\';
    auto code = static_cast<unsigned char>(c);
    if (c == '\\' || c == '/') {
      // A step that ends with a blank or a dot names another one, which
      // Windows makes of it by dropping them; "." and ".." are no names but
      // steps that the full path resolves.
      std::string step = path.substr(start, i - start);
      if (!step.empty() && step != "." && step != ".." && (step.back() == ' ' || step.back() == '.')) return false;
      start = i + 1;
      continue;
    }
    bool driveColon = c == ':' && i == 1 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (code < 0x20 || (c == ':' && !driveColon) || std::string("<>\"|?*").find(c) != std::string::npos) return false;
  }
  return true;
}
