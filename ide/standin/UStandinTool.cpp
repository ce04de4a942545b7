#include "ide/standin/UStandinTool.h"

#include <windows.h>

#include "common/UHandles.h"
#include "ide/standin/UStandinIde.h"

namespace {

std::string Setting(const std::string& ini, const char* key, const char* fallback) {
  char buf[MAX_PATH] = "";
  GetPrivateProfileStringA(StandinSettingsSection, key, fallback, buf, sizeof buf, ini.c_str());
  return buf;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A path too long for the buffer is reported as n == MAX_PATH; that and a failure (0) both give an
// empty string, never a cut-off path.
std::string ProgramPath() {
  char buf[MAX_PATH] = "";
  DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
  return std::string(buf, n < MAX_PATH ? n : 0);
}

// line begins with the program's path (with or without ".exe") followed by
// a blank or the end: the length of that path, else 0.
std::size_t UnquotedProgramLength(const std::string& line) {
  std::string path = ProgramPath();
  for (const std::string& name : {path, ChangeExtension(path, "")}) {
    std::size_t n = name.size();
    // The blank or end after the match keeps "dcc32" from matching the start of a longer name such
    // as "dcc32b".
    if (n > 0 && line.size() >= n && lstrcmpiA(line.substr(0, n).c_str(), name.c_str()) == 0 &&
        (line.size() == n || IsBlank(line[n])))
      return n;
  }
  return 0;
}

// What follows the program name on a command line.
std::string ArgumentText(const std::string& line) {
  if (!line.empty() && line[0] == '"') {
    std::size_t close = line.find('"', 1);
    return close == std::string::npos ? std::string() : line.substr(close + 1);
  }
  std::size_t n = UnquotedProgramLength(line);
  if (n > 0) return line.substr(n);
  // Reached when the name was typed without its full path: "dcc32 x.dpk" leaves " x.dpk".
  std::size_t blank = line.find_first_of(" \t");
  return blank == std::string::npos ? std::string() : line.substr(blank);
}

}  // namespace

std::vector<std::string> ToolArguments() {
  std::string text = ArgumentText(GetCommandLineA());
  std::vector<std::string> args;
  std::string arg;
  // any records that an argument has begun, so "" yields an empty argument while a run of blanks
  // yields none. For example, -B "my app".dpk gives -B and my app.dpk.
  bool quoted = false, any = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (IsBlank(c) && !quoted) {
      if (any) args.push_back(arg);
      arg.clear();
      any = false;
    } else {
      arg += c;
      any = true;
    }
  }
  if (any) args.push_back(arg);
  return args;
}

TToolSettings ReadToolSettings() {
  TToolSettings settings;
  std::string ini = FolderPart(ProgramPath()) + "\\" + StandinSettingsFile;
  if (!FileIsThere(ini)) return settings;
  settings.Ide = Setting(ini, StandinIdeKey, "");
  settings.PackageExt = Setting(ini, StandinPackageExtKey, ".bpl");
  settings.FailBuilds = Setting(ini, StandinFailBuildsKey, "0") == "1";
  settings.Hold = Setting(ini, StandinHoldKey, "");
  return settings;
}

void WaitWhileHeld(const TToolSettings& settings) {
  if (settings.Hold.empty()) return;
  // Both events are opened before held is set, so the test is never told of a waiting build that
  // then does not wait.
  THandle held(OpenEventA(EVENT_MODIFY_STATE, FALSE, StandinHeldEvent(settings.Hold).c_str()));
  THandle go(OpenEventA(SYNCHRONIZE, FALSE, StandinGoEvent(settings.Hold).c_str()));
  if (!held || !go) return;
  SetEvent(held.Get());
  WaitForSingleObject(go.Get(), INFINITE);
}

int BuildHeld(const TToolSettings& settings, int (*build)(const std::string&, const TToolSettings&),
              const std::string& project) {
  THandle after(settings.Hold.empty() ? nullptr
                                      : OpenEventA(SYNCHRONIZE, FALSE, StandinAfterEvent(settings.Hold).c_str()));
  if (!after) WaitWhileHeld(settings);
  int code = build(project, settings);
  if (after) WaitWhileHeld(settings);
  return code;
}

bool ReadWholeFile(const std::string& path, std::string& text) {
  TFileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return false;
  DWORD size = GetFileSize(file.Get(), nullptr);
  if (size == INVALID_FILE_SIZE) return false;
  text.assign(size, '\0');
  DWORD read = 0;
  // A short read counts as failure; an empty file succeeds with empty text.
  if (size > 0 && (!ReadFile(file.Get(), &text[0], size, &read, nullptr) || read != size)) return false;
  return true;
}

bool FileIsThere(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string FileNamePart(const std::string& path) {
  std::size_t p = path.find_last_of("\\/:");
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string FolderPart(const std::string& path) {
  std::size_t p = path.find_last_of("\\/");
  // A drive colon does not end a folder here, unlike in FileNamePart: "C:x.dpk" gives an empty
  // folder, "C:\x.dpk" gives "C:".
  return p == std::string::npos ? std::string() : path.substr(0, p);
}

bool HasExtension(const std::string& fileName) { return fileName.find('.') != std::string::npos; }

std::string ChangeExtension(const std::string& fileName, const std::string& ext) {
  std::size_t dot = fileName.find_last_of('.');
  std::size_t separator = fileName.find_last_of("\\/");
  // A dot in a folder name is no extension: "C:\v1.0\tool" gets ext appended whole.
  bool hasExt = dot != std::string::npos && (separator == std::string::npos || dot > separator);
  return (hasExt ? fileName.substr(0, dot) : fileName) + ext;
}

std::string InFolder(const std::string& folder, const std::string& name) {
  bool absolute = (name.size() >= 2 && name[1] == ':') || (!name.empty() && IsSeparator(name[0]));
  if (folder.empty() || absolute) return name;
  return folder + "\\" + name;
}

bool WritePackage(const std::string& fileName, const std::string& project, const TToolSettings& settings,
                  const char* tool, std::string& error) {
  std::string ide = settings.Ide.empty() ? std::string("an IDE") : settings.Ide;
  std::string text = "Stand-in package " + fileName + "\r\nBuilt from " + FileNamePart(project) + " by the " +
                     tool + " stand-in of " + ide + "\r\n";
  bool ok = false;
  {
    TFileHandle file(CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    ok = file && WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
    // The error code is read here, before closing or deleting the file can replace it.
    if (!ok) error = "cannot write " + fileName + " (error " + std::to_string(GetLastError()) + ")";
    if (!file) return false;  // nothing was created
  }
  // Waits for the block above to end, because a file opened with share mode 0 cannot be deleted
  // while its handle is open.
  if (!ok) DeleteFileA(fileName.c_str());
  return ok;
}

std::string MissingRuntimePackage(const TToolSettings& settings, const char* ext) {
  char version = !settings.Ide.empty() && settings.Ide.back() >= '0' && settings.Ide.back() <= '9' ? settings.Ide.back() : '5';
  return std::string("vcl") + version + "0" + ext;
}
