#include "ide/standin/UStandinIde.h"

#include <windows.h>

#include <algorithm>
#include <cctype>

#include "common/UHandles.h"

namespace {

// ---- The eight IDEs --------------------------------------------------------

constexpr char DelphiPath[] = "$(DELPHI)\\Lib;$(DELPHI)\\Bin;$(DELPHI)\\Imports";
constexpr char Delphi6Path[] = "$(DELPHI)\\Lib;$(DELPHI)\\Bin;$(DELPHI)\\Imports;$(DELPHI)\\Projects\\Bpl";
constexpr char BuilderPath[] = "$(BCB)\\Lib;$(BCB)\\Lib\\Obj;$(BCB)\\Bin";

const TStandinRow Rows[] = {
    {"Delphi3", "Delphi 3", "Software\\Borland\\Delphi\\3.0", true, ".dpl", "SearchPath", DelphiPath,
     "delphi3", {"delphi3.cfg", "", ""}, "delphi3.gid",
     {{"$(DELPHI)\\Bin\\dclusr30.dpl", "Borland User Components"},
      {"$(DELPHI)\\Bin\\dcldb30.dpl", "Borland Database Components"}}},
    {"Delphi4", "Delphi 4", "Software\\Borland\\Delphi\\4.0", true, ".bpl", "Search Path", DelphiPath,
     "delphi4", {"delphi4.cfg", "delphi4.ohi", "delphi4.ohl"}, "delphi4.gid",
     {{"$(DELPHI)\\Bin\\dclusr40.bpl", "Borland User Components"},
      {"$(DELPHI)\\Bin\\dcldb40.bpl", "Borland Database Components"}}},
    {"Delphi5", "Delphi 5", "Software\\Borland\\Delphi\\5.0", true, ".bpl", "Search Path", DelphiPath,
     "delphi5", {"delphi5.ohi", "delphi5.ohl", ""}, "delphi5.gid",
     {{"$(DELPHI)\\Bin\\dclusr50.bpl", "Borland User Components"},
      {"$(DELPHI)\\Bin\\dcldb50.bpl", "Borland Database Components"}}},
    {"CBuilder3", "C++Builder 3", "Software\\Borland\\C++Builder\\3.0", false, ".bpl", "Search Path",
     BuilderPath, "bcb3", {"", "", ""}, "bcb3.gid",
     {{"$(BCB)\\Bin\\dclusr35.bpl", "Borland User Components"},
      {"$(BCB)\\Bin\\dcldb35.bpl", "Borland Database Components"}}},
    {"CBuilder4", "C++Builder 4", "Software\\Borland\\C++Builder\\4.0", false, ".bpl", "Search Path",
     BuilderPath, "bcb4", {"bcb4.cfg", "bcb4.ohi", "bcb4.ohl"}, "bcb4.gid",
     {{"$(BCB)\\Bin\\dclusr40.bpl", "Borland User Components"},
      {"$(BCB)\\Bin\\dcldb40.bpl", "Borland Database Components"}}},
    {"CBuilder5", "C++Builder 5", "Software\\Borland\\C++Builder\\5.0", false, ".bpl", "Search Path",
     BuilderPath, "bcb5", {"bcb5.ohi", "bcb5.ohl", ""}, "bcb5.gid",
     {{"$(BCB)\\Bin\\dclusr50.bpl", "Borland User Components"},
      {"$(BCB)\\Bin\\dcldb50.bpl", "Borland Database Components"}}},
    {"Delphi6", "Delphi 6", "Software\\Borland\\Delphi\\6.0", true, ".bpl", "Search Path", Delphi6Path,
     "delphi6", {"delphi6.ohi", "delphi6.ohl", "delphi6.als"}, "delphi6.gid",
     {{"$(DELPHI)\\Bin\\dclstd60.bpl", "Borland Standard Components"},
      {"$(DELPHI)\\Bin\\dcldb60.bpl", "Borland Database Components"}}},
    {"CBuilder6", "C++Builder 6", "Software\\Borland\\C++Builder\\6.0", false, ".bpl", "Search Path",
     BuilderPath, "bcb6", {"bcb6.ohi", "bcb6.ohl", "bcb6.als"}, "bcb6.gid",
     {{"$(BCB)\\Bin\\dclstd60.bpl", "Borland Standard Components"},
      {"$(BCB)\\Bin\\dcldb60.bpl", "Borland Database Components"}}},
};

// A root folder leaves room for "\Help\" and the longest file name in it.
constexpr std::size_t LongestRoot = 200;

// ---- Paths -----------------------------------------------------------------

bool SameText(const std::string& a, const std::string& b) {
  return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

// path is folder itself or lies somewhere below it.
bool IsSameOrInside(const std::string& path, const std::string& folder) {
  if (folder.empty() || path.size() < folder.size()) return false;
  if (!SameText(path.substr(0, folder.size()), folder)) return false;
  // The prefix must end at a path boundary: C:\Windows2 starts with C:\Windows but does not lie in
  // it. The last test serves a folder that itself ends in a backslash, such as C:\.
  return path.size() == folder.size() || path[folder.size()] == '\\' || folder.back() == '\\';
}

std::string ParentOf(const std::string& path) {
  // In C:\a\b the last backslash is at 4, which gives C:\a; in C:\a it is at 2, which gives an
  // empty text and ends the climb in RemoveEmptyParents.
  std::size_t p = path.find_last_of('\\');
  if (p == std::string::npos || p < 3) return std::string();  // nothing above "C:\x"
  return path.substr(0, p);
}

DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }
bool Exists(const std::string& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }
bool IsLink(DWORD attributes) {
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // for a link.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::string ModuleFolder() {
  char buf[MAX_PATH] = "";
  DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
  std::string path(buf, n < MAX_PATH ? n : 0);
  std::size_t p = path.find_last_of('\\');
  return p == std::string::npos ? std::string() : path.substr(0, p);
}

std::string SystemErrorText(DWORD code) {
  char buf[512] = "";
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                           buf, sizeof buf, nullptr);
  std::string text(buf, n);
  // System messages end in a line break, which would split the error text; on an English Windows
  // code 5 becomes "error 5 (Access is denied.)".
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  return "error " + std::to_string(code) + (text.empty() ? "" : " (" + text + ")");
}

// The folders a stand-in must never be, hold or lie in.
std::vector<std::string> WindowsFolders() {
  std::vector<std::string> folders;
  char buf[MAX_PATH];
  // In a terminal session GetWindowsDirectoryA can name a folder private to the user, so the
  // shared one is asked for as well. A folder listed twice does no harm, as the list is only
  // compared against.
  UINT n = GetWindowsDirectoryA(buf, MAX_PATH);
  if (n > 0 && n < MAX_PATH) folders.emplace_back(buf, n);
  n = GetSystemWindowsDirectoryA(buf, MAX_PATH);
  if (n > 0 && n < MAX_PATH) folders.emplace_back(buf, n);
  n = GetSystemDirectoryA(buf, MAX_PATH);
  if (n > 0 && n < MAX_PATH) folders.emplace_back(buf, n);
  return folders;
}

// Creates folder and every missing parent; topCreated is the highest one
// that did not exist before (empty when all existed).
bool CreateFolderChain(const std::string& folder, std::string& topCreated, std::string& error) {
  // Starts behind the drive's backslash and acts at each further one and at the end: C:\a\b makes
  // C:\a at 4 and C:\a\b at 6.
  for (std::size_t i = 3; i <= folder.size(); ++i) {
    if (i < folder.size() && folder[i] != '\\') continue;
    std::string prefix = folder.substr(0, i);
    if (CreateDirectoryA(prefix.c_str(), nullptr)) {
      // Kept once set, also from an earlier call, so MakeStandin can call this for root, bin and
      // Help and still hold the highest new folder.
      if (topCreated.empty()) topCreated = prefix;
      continue;
    }
    DWORD code = GetLastError();
    if (code != ERROR_ALREADY_EXISTS) {
      error = "cannot create " + prefix + ": " + SystemErrorText(code);
      return false;
    }
  }
  return true;
}

bool DeleteOneFile(const std::string& path, std::string& error) {
  // DeleteFileA refuses a read-only file, so the attributes are reset first.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (DeleteFileA(path.c_str())) return true;
  error = "cannot delete " + path + ": " + SystemErrorText(GetLastError());
  return false;
}

bool RemoveFolder(const std::string& folder, std::string& error) {
  if (RemoveDirectoryA(folder.c_str())) return true;
  error = "cannot remove " + folder + ": " + SystemErrorText(GetLastError());
  return false;
}

bool DeleteFolderTree(const std::string& folder, std::string& error);

std::string LinkError(const std::string& path) {
  return path + " is a link (junction or symbolic link); the stand-in is left in place until it is removed";
}

// Deletes what a folder holds, except the entry named keep (if given).
// A link is neither entered nor removed: under Wine, removing a link to an
// empty folder removes that folder instead.
bool DeleteChildren(const std::string& folder, const char* keep, std::string& error) {
  WIN32_FIND_DATAA entry;
  TFindHandle listing(FindFirstFileA((folder + "\\*").c_str(), &entry));
  // A folder that cannot be listed counts as emptied here; if it still holds something, the
  // RemoveFolder that comes later fails and reports it.
  if (!listing.Valid()) return true;
  do {
    std::string name = entry.cFileName;
    if (name == "." || name == ".." || (keep && SameText(name, keep))) continue;
    std::string child = folder + "\\" + name;
    if (IsLink(entry.dwFileAttributes)) {
      error = LinkError(child);
      return false;
    }
    bool ok = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? DeleteFolderTree(child, error)
                                                                  : DeleteOneFile(child, error);
    if (!ok) return false;
  } while (FindNextFileA(listing.Get(), &entry));
  return true;
}

// The first link found below folder; false when there is none.
bool FindLinkBelow(const std::string& folder, std::string& link) {
  WIN32_FIND_DATAA entry;
  TFindHandle listing(FindFirstFileA((folder + "\\*").c_str(), &entry));
  if (!listing.Valid()) return false;
  do {
    std::string name = entry.cFileName;
    if (name == "." || name == "..") continue;
    std::string child = folder + "\\" + name;
    // Tested before the folder bit, because a junction carries both: entering it could lead out of
    // the root or round in a circle.
    if (IsLink(entry.dwFileAttributes)) {
      link = child;
      return true;
    }
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && FindLinkBelow(child, link)) return true;
  } while (FindNextFileA(listing.Get(), &entry));
  return false;
}

// Deletes a folder with everything in it; stops at a link.
bool DeleteFolderTree(const std::string& folder, std::string& error) {
  return DeleteChildren(folder, nullptr, error) && RemoveFolder(folder, error);
}

// Deletes a stand-in's root folder. Its settings file, the mark that the
// folder is the stand-in's, goes last: a removal that stops half-way (a
// file in use) can then be done again.
bool DeleteStandinFolder(const std::string& root, std::string& error) {
  std::string bin = root + "\\bin", link;
  if (FindLinkBelow(root, link)) {
    error = LinkError(link);
    return false;
  }
  // First all but bin goes, then all in bin but the settings file, then that file and the two
  // emptied folders. The chain stops at the first failure, so the mark outlasts a failure in the
  // earlier steps.
  return DeleteChildren(root, "bin", error) && DeleteChildren(bin, StandinSettingsFile, error) &&
         DeleteOneFile(bin + "\\" + StandinSettingsFile, error) && RemoveFolder(bin, error) &&
         RemoveFolder(root, error);
}

// Removes the folders above root that installing created, as far as they
// are empty; RemoveDirectoryA never takes a folder that holds anything.
void RemoveEmptyParents(const std::string& root, const std::string& topCreated) {
  if (topCreated.empty() || !IsSameOrInside(root, topCreated)) return;
  // With root C:\Program Files\Borland\Delphi5 and topCreated C:\Program Files\Borland, the first
  // turn removes Borland; the next parent, C:\Program Files, lies outside topCreated and ends the
  // loop.
  for (std::string p = ParentOf(root); !p.empty() && IsSameOrInside(p, topCreated); p = ParentOf(p)) {
    if (IsLink(Attributes(p)) || !RemoveDirectoryA(p.c_str())) return;
  }
}

// ---- Files -----------------------------------------------------------------

bool WriteLines(const std::string& path, const std::vector<std::string>& lines, std::string& error) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  // CREATE_NEW fails when the file exists, so nothing is overwritten and the folder has to be a
  // fresh one.
  TFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
  DWORD written = 0;
  if (!file || !WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
      written != text.size()) {
    error = "cannot write " + path + ": " + SystemErrorText(GetLastError());
    return false;
  }
  return true;
}

std::string Extension(const std::string& file) {
  std::size_t p = file.find_last_of('.');
  return p == std::string::npos ? std::string() : file.substr(p);
}

// The reference help files that a configuration file names.
std::vector<std::string> HelpReferences(const TStandinRow& row) {
  // Each entry has the form title=file, such as Delphi 5 Help=delphi5.hlp. IndexLines uses it
  // whole and LinkLines what follows the first equals sign, so a title must not hold one.
  std::string stem = row.HelpStem;
  return {std::string(row.Title) + " Help=" + stem + ".hlp", "VCL Reference=" + stem + "vcl.hlp",
          row.Delphi ? "Object Pascal Reference=" + stem + "op.hlp"
                     : "C++Builder Language Guide=" + stem + "lg.hlp"};
}

std::vector<std::string> IndexLines(const TStandinRow& row) {
  std::vector<std::string> lines;
  for (const std::string& ref : HelpReferences(row)) lines.push_back(":Index " + ref);
  return lines;
}

std::vector<std::string> LinkLines(const TStandinRow& row) {
  std::vector<std::string> lines;
  for (const std::string& ref : HelpReferences(row)) lines.push_back(":Link " + ref.substr(ref.find('=') + 1));
  return lines;
}

// The help contents configuration: its base file and title, then its index
// and link lines.
std::vector<std::string> ContentsLines(const TStandinRow& row) {
  std::vector<std::string> lines = {":Base " + std::string(row.HelpStem) + ".hlp",
                                    ":Title " + std::string(row.Title) + " Help"};
  for (const std::string& line : IndexLines(row)) lines.push_back(line);
  for (const std::string& line : LinkLines(row)) lines.push_back(line);
  return lines;
}

bool SortsBefore(const std::string& a, const std::string& b) {
  return CompareStringA(LOCALE_USER_DEFAULT, SORT_STRINGSORT, a.data(), static_cast<int>(a.size()), b.data(),
                        static_cast<int>(b.size())) == CSTR_LESS_THAN;
}

// The A-keyword file: one "keyword=help file" line per keyword, in the
// order that the setup program's binary search expects.
std::vector<std::string> KeywordLines(const TStandinRow& row) {
  static const char* const keywords[] = {
      "TApplication", "TApplication.OnIdle", "TApplicationEvents", "OnIdle",   "Application",
      "TComponent",   "TControl",            "TWinControl",        "TForm",    "TScreen",
      "Screen",       "TTimer",              "TTimer.Interval",    "TObject",
  };
  std::vector<std::string> lines;
  for (const char* keyword : keywords) lines.push_back(std::string(keyword) + "=" + row.HelpStem + ".hlp");
  // Sorted at run time because the order follows the user's locale; whole lines are compared, with
  // the equals sign and the file name.
  std::sort(lines.begin(), lines.end(), SortsBefore);
  return lines;
}

std::vector<std::string> HelpFileLines(const TStandinRow& row, const std::string& file) {
  std::string ext = Extension(file);
  if (SameText(ext, ".cfg")) return ContentsLines(row);
  if (SameText(ext, ".ohi")) return IndexLines(row);
  if (SameText(ext, ".ohl")) return LinkLines(row);
  return KeywordLines(row);  // .als
}

bool WriteHelpFolder(const TStandinRow& row, const std::string& help, std::string& error) {
  for (const char* file : row.HelpFiles) {
    // Unused places in HelpFiles are empty strings. C++Builder 3 has three of them and so gets
    // nothing but the index cache.
    if (*file && !WriteLines(help + "\\" + file, HelpFileLines(row, file), error)) return false;
  }
  // The help index cache: the help system's own, rebuilt whenever it is gone.
  return WriteLines(help + "\\" + row.HelpIndexCache,
                    {"Help index cache of " + std::string(row.Title) + " (stand-in)"}, error);
}

// The settings beside the tool; their Ide line also marks the root folder
// as a stand-in's.
bool WriteSettings(const TStandinRow& row, const TStandinOptions& options, const std::string& bin,
                   const std::string& topCreated, std::string& error) {
  // ReadSetting reads these lines back by key. The last one tells a later removal how far up it
  // may take empty parents; it comes from SharedCreatedFolder and can lie above what this
  // installation created.
  return WriteLines(bin + "\\" + StandinSettingsFile,
                    {std::string("[") + StandinSettingsSection + "]",
                     std::string(StandinIdeKey) + "=" + row.Name,
                     std::string(StandinPackageExtKey) + "=" + row.PackageExt,
                     std::string(StandinFailBuildsKey) + "=" + (options.FailingBuilds ? "1" : "0"),
                     std::string(StandinHoldKey) + "=" + options.HoldName,
                     std::string(StandinCreatedFolderKey) + "=" + topCreated},
                    error);
}

std::string ReadSetting(const std::string& root, const char* key) {
  char buf[MAX_PATH] = "";
  // The full path matters: a bare file name would be looked for in the Windows folder. A missing
  // file or key gives an empty text, which matches no row's name.
  std::string ini = root + "\\bin\\" + StandinSettingsFile;
  GetPrivateProfileStringA(StandinSettingsSection, key, "", buf, sizeof buf, ini.c_str());
  return buf;
}

bool CopyProgram(const TStandinOptions& options, const char* program, const std::string& target,
                 std::string& error) {
  std::string folder = options.ToolsFolder.empty() ? ModuleFolder() : options.ToolsFolder;
  std::string source = folder + "\\" + program;
  if (CopyFileA(source.c_str(), target.c_str(), TRUE)) return true;
  error = "cannot copy " + source + " to " + target + ": " + SystemErrorText(GetLastError());
  return false;
}

// The compiler or make tool, and the IDE's own program.
bool CopyTool(const TStandinRow& row, const TStandinOptions& options, const std::string& bin,
              std::string& error) {
  return CopyProgram(options, row.Delphi ? StandinCompilerProgram : StandinMakeProgram,
                     bin + "\\" + row.ToolFile(), error) &&
         CopyProgram(options, StandinIdeProgram, bin + "\\" + row.IdeFile(), error);
}

// ---- Registry --------------------------------------------------------------

bool KeyExists(HKEY root, const std::string& key) {
  TRegKey k;
  return RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, k.Out()) == ERROR_SUCCESS;
}

bool ReadString(HKEY root, const std::string& key, const char* name, std::string& text) {
  text.clear();
  TRegKey k;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, k.Out()) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  // The first query fetches only type and size; a value of another type than REG_SZ is treated as
  // absent.
  if (RegQueryValueExA(k.Get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
    return false;
  std::string data(size, '\0');
  if (size > 0 && RegQueryValueExA(k.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]),
                                   &size) != ERROR_SUCCESS)
    return false;
  // The registry does not promise a terminating zero. The buffer is cut to the size that the
  // second query reports, and c_str adds a zero of its own, so the text ends either way.
  data.resize(std::min<std::size_t>(size, data.size()));
  text = data.c_str();  // up to the terminating zero
  return true;
}

// Creates key (when value is null) or writes one REG_SZ value into it.
bool WriteString(HKEY root, const std::string& key, const char* name, const std::string& text,
                 std::string& error) {
  TRegKey k;
  LONG r = RegCreateKeyExA(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, k.Out(),
                           nullptr);
  // A null name makes the key alone; WriteRegistry uses that for NoSearchPath, which leaves a
  // Library key without a search path. The size written counts the terminating zero, as REG_SZ
  // requires.
  if (r == ERROR_SUCCESS && name)
    r = RegSetValueExA(k.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
  if (r == ERROR_SUCCESS) return true;
  error = "cannot write " + key + (name ? std::string("\\") + name : std::string()) + ": " +
          SystemErrorText(static_cast<DWORD>(r));
  return false;
}

bool KeyIsEmpty(HKEY root, const std::string& key) {
  TRegKey k;
  // A key that cannot be opened counts as not empty, which keeps DeleteKeyTree from deleting it.
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, k.Out()) != ERROR_SUCCESS) return false;
  DWORD subKeys = 0, values = 0;
  return RegQueryInfoKeyA(k.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                          nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
         subKeys == 0 && values == 0;
}

// Deletes key with its subtree, then the parents that are left empty (such
// as Software\Borland); a first-level key such as Software is never touched.
void DeleteKeyTree(HKEY root, const std::string& key) {
  RegDeleteTreeA(root, key.c_str());
  RegDeleteKeyA(root, key.c_str());
  // From Software\Borland\Delphi\5.0 the loop tries Software\Borland\Delphi and then
  // Software\Borland; Software has no backslash and ends it. The emptiness test spares a parent
  // that another version still uses.
  for (std::string p = key.substr(0, key.find_last_of('\\')); p.find('\\') != std::string::npos;
       p = p.substr(0, p.find_last_of('\\'))) {
    if (!KeyIsEmpty(root, p) || RegDeleteKeyA(root, p.c_str()) != ERROR_SUCCESS) return;
  }
}

bool WriteRegistry(const TStandinRow& row, const TStandinOptions& options, const std::string& root,
                   std::string& error) {
  std::string key = row.RegKey;
  if (!WriteString(HKEY_LOCAL_MACHINE, key, StandinMarkValue, row.Name, error) ||
      !WriteString(HKEY_LOCAL_MACHINE, key, "RootDir", root, error))
    return false;
  for (const TStandinPackage& package : row.KnownPackages) {
    if (!WriteString(HKEY_CURRENT_USER, key + "\\Known Packages", package.File, package.Description, error))
      return false;
  }
  const char* searchPathName = options.NoSearchPath ? nullptr : row.SearchPathName;
  return WriteString(HKEY_CURRENT_USER, key + "\\Library", searchPathName, row.LibraryPath, error);
}

// ---- Whose is it -----------------------------------------------------------

std::string RegistryName(HKEY root, const TStandinRow& row) {
  return std::string(root == HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\") + row.RegKey;
}

// A root folder is the stand-in's when its settings file names the IDE.
bool FolderIsStandin(const TStandinRow& row, const std::string& root) {
  // Links are refused before the settings are read: through a linked root or bin, a deletion would
  // reach a folder elsewhere.
  return !IsLink(Attributes(root)) && !IsLink(Attributes(root + "\\bin")) &&
         SameText(ReadSetting(root, StandinIdeKey), row.Name);
}

// What there is of an IDE now.
struct TStandinState {
  bool Marked = false;   // HKLM\<RegKey> carries the stand-in's mark
  bool AnyKey = false;   // HKLM\<RegKey> or HKCU\<RegKey> exists
  std::string Root;      // the stand-in's root folder; empty when none is found
  // One mark is enough, so what remains after a partial removal or a lost registry key can still
  // be taken away.
  bool Ours() const { return Marked || !Root.empty(); }
};

TStandinState LookUp(const TStandinRow& row, const std::string& rootHint) {
  TStandinState state;
  std::string mark, registered;
  state.Marked = ReadString(HKEY_LOCAL_MACHINE, row.RegKey, StandinMarkValue, mark) && SameText(mark, row.Name);
  state.AnyKey = KeyExists(HKEY_LOCAL_MACHINE, row.RegKey) || KeyExists(HKEY_CURRENT_USER, row.RegKey);
  std::vector<std::string> candidates;
  if (ReadString(HKEY_LOCAL_MACHINE, row.RegKey, "RootDir", registered)) candidates.push_back(registered);
  if (!rootHint.empty()) candidates.push_back(rootHint);
  // The registered folder is tried before the hint. Either must pass CheckStandinRoot and hold the
  // settings file of this row, so a registered path alone does not open a folder to deletion.
  for (const std::string& candidate : candidates) {
    std::string full, ignored;
    if (CheckStandinRoot(candidate, full, ignored) && FolderIsStandin(row, full)) {
      state.Root = full;
      break;
    }
  }
  return state;
}

bool RemoveKnownStandin(const TStandinRow& row, const TStandinState& state, std::string& error) {
  if (!state.Root.empty()) {
    // Read before the deletion, which takes the settings file with it.
    std::string topCreated = ReadSetting(state.Root, StandinCreatedFolderKey);
    std::string full, ignored;
    // The recorded folder is only a text in a file, so it passes the same check as a root; if it
    // fails, no parent is removed.
    if (!CheckStandinRoot(topCreated, full, ignored)) full.clear();
    // The registry is cleared only after the folder is gone: after a failure here, RootDir still
    // leads the next attempt to it.
    if (!DeleteStandinFolder(state.Root, error)) return false;
    RemoveEmptyParents(state.Root, full);
  }
  DeleteKeyTree(HKEY_LOCAL_MACHINE, row.RegKey);
  DeleteKeyTree(HKEY_CURRENT_USER, row.RegKey);
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    if (KeyExists(root, row.RegKey)) {
      error = "cannot delete " + RegistryName(root, row);
      return false;
    }
  }
  return true;
}

// Takes a half-made stand-in away again. The root folder did not exist
// before, so everything in it is new; topCreated is empty when not even a
// folder was made.
void Discard(const TStandinRow& row, const std::string& root, const std::string& topCreated) {
  // Errors are dropped here so that the caller's error keeps the reason why the building failed.
  std::string ignored;
  if (!topCreated.empty()) {
    if (Exists(root)) DeleteFolderTree(root, ignored);
    RemoveEmptyParents(root, topCreated);
  }
  DeleteKeyTree(HKEY_LOCAL_MACHINE, row.RegKey);
  DeleteKeyTree(HKEY_CURRENT_USER, row.RegKey);
}

// Stand-ins side by side share the parent folders that the first of them
// created (C:\Program Files\Borland): each one records the highest such
// folder, so that whichever is removed last takes it away.
std::string SharedCreatedFolder(const TStandinRow& row, const std::string& root, std::string topCreated) {
  for (int i = 0; i < StandinRowCount(); ++i) {
    if (&Rows[i] == &row) continue;
    std::string other = LookUp(Rows[i], std::string()).Root;
    if (other.empty()) continue;
    std::string claimed, ignored;
    if (!CheckStandinRoot(ReadSetting(other, StandinCreatedFolderKey), claimed, ignored)) continue;
    if (IsSameOrInside(root, claimed) && !SameText(root, claimed) && IsSameOrInside(topCreated, claimed))
      topCreated = claimed;
  }
  return topCreated;
}

bool MakeStandin(const TStandinRow& row, const TStandinOptions& options, const std::string& root,
                 std::string& topCreated, std::string& error) {
  std::string bin = root + "\\bin", help = root + "\\Help";
  if (!CreateFolderChain(root, topCreated, error)) return false;
  // shared goes into the settings, while topCreated keeps what this run made, so a Discard after a
  // failure climbs no higher than the new folders.
  std::string shared = SharedCreatedFolder(row, root, topCreated);
  // The settings file comes before the tools and the registry, so an interrupted build leaves a
  // folder that LookUp can recognise.
  return CreateFolderChain(bin, topCreated, error) && CreateFolderChain(help, topCreated, error) &&
         WriteSettings(row, options, bin, shared, error) &&
         CopyTool(row, options, bin, error) && WriteHelpFolder(row, help, error) &&
         WriteRegistry(row, options, root, error);
}

}  // namespace

const TStandinRow* StandinRows() { return Rows; }

int StandinRowCount() { return static_cast<int>(sizeof Rows / sizeof Rows[0]); }

const TStandinRow* FindStandinRow(const std::string& name) {
  for (const TStandinRow& row : Rows)
    if (SameText(row.Name, name)) return &row;
  return nullptr;
}

std::string DefaultStandinRoot(const TStandinRow& row) {
  return std::string("C:\\Program Files\\Borland\\") + row.Name;
}

bool CheckStandinRoot(const std::string& folder, std::string& full, std::string& error) {
  full.clear();
  // Relative and network paths are refused before GetFullPathNameA could complete them from the
  // current folder. The size test guards the three characters read after it, and the cast is
  // needed because isalpha is undefined for negative values.
  bool onDrive = folder.size() >= 3 && std::isalpha(static_cast<unsigned char>(folder[0])) && folder[1] == ':' &&
                 (folder[2] == '\\' || folder[2] == '/');
  if (!onDrive) {
    error = "the root folder \"" + folder + "\" is not a full path on a drive";
    return false;
  }
  char buf[MAX_PATH] = "";
  // Resolves dots and forward slashes so that the tests below see the real target:
  // C:/Borland/../Windows becomes C:\Windows.
  DWORD n = GetFullPathNameA(folder.c_str(), MAX_PATH, buf, nullptr);
  std::string path(buf, n > 0 && n < MAX_PATH ? n : 0);
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  if (path.size() <= 3) {
    error = "the root folder \"" + folder + "\" is a drive root";
    return false;
  }
  if (path.size() > LongestRoot) {
    error = "the root folder \"" + folder + "\" is too long";
    return false;
  }
  for (const std::string& windows : WindowsFolders()) {
    // Tested both ways, because deleting a folder that holds Windows would be as bad as deleting
    // one within it.
    if (IsSameOrInside(path, windows) || IsSameOrInside(windows, path)) {
      error = "the root folder \"" + folder + "\" is, holds or lies in the Windows folder " + windows;
      return false;
    }
  }
  full = path;
  return true;
}

bool InstallStandinIde(const TStandinRow& row, const TStandinOptions& options, std::string& error) {
  std::string root;
  if (!CheckStandinRoot(options.RootFolder.empty() ? DefaultStandinRoot(row) : options.RootFolder, root, error))
    return false;
  TStandinState state = LookUp(row, root);
  if (state.AnyKey && !state.Ours()) {
    error = RegistryName(HKEY_LOCAL_MACHINE, row) + " is registered by an IDE that is not a stand-in; left alone";
    return false;
  }
  if (Exists(root) && !SameText(root, state.Root)) {
    error = "the root folder " + root + " exists already and is not this stand-in's; left alone";
    return false;
  }
  if (state.Ours() && !RemoveKnownStandin(row, state, error)) {
    error = "the earlier stand-in could not be removed: " + error;
    return false;
  }
  std::string topCreated;
  if (MakeStandin(row, options, root, topCreated, error)) return true;
  Discard(row, root, topCreated);
  return false;
}

TStandinRemoval RemoveStandinIde(const TStandinRow& row, std::string& error, const std::string& rootHint) {
  TStandinState state = LookUp(row, rootHint);
  if (!state.Ours()) {
    // Without keys or a marked folder there is nothing to remove; that is no failure, and error
    // stays as it was.
    if (!state.AnyKey) return TStandinRemoval::NotInstalled;
    error = RegistryName(HKEY_LOCAL_MACHINE, row) + " is not a stand-in's; left alone";
    return TStandinRemoval::Failed;
  }
  // With the registry mark but no folder found, only the keys are deleted.
  return RemoveKnownStandin(row, state, error) ? TStandinRemoval::Removed : TStandinRemoval::Failed;
}
