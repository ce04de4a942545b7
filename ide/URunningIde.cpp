#include "ide/URunningIde.h"

#include <windows.h>

#include <tlhelp32.h>

#include "common/UHandles.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"

namespace {

// Whatever is not a Delphi row gets the C++Builder name, so the caller checks the index with
// IsProductIndex first.
const char* ProgramName(int32_t index) { return IsDelphiRow(index) ? "delphi32.exe" : "bcb.exe"; }

bool SameText(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

std::string NamePart(const std::string& path) {
  std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One spelling of a path for comparing: absolute, with long names.
std::string ComparablePath(const std::string& path) {
  std::string full = FullPathName(path);
  if (full.empty()) return path;
  char longer[MAX_PATH * 2] = "";
  // GetLongPathNameA gives 0 for a path that does not exist and the needed size when the buffer is
  // too short; both cases fall back to the absolute path.
  DWORD n = GetLongPathNameA(full.c_str(), longer, sizeof longer);
  return n > 0 && n < sizeof longer ? std::string(longer, n) : full;
}

// The program file of a process. QueryFullProcessImageNameA (Windows Vista
// and later) needs only the limited query right; older systems list the
// process's modules, the program first.
std::string ProcessProgramFile(DWORD processId) {
  using TQuery = BOOL(WINAPI*)(HANDLE, DWORD, LPSTR, PDWORD);
  // Looked up at run time: a direct import would keep the program from starting on Windows before
  // Vista, where the function is absent.
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  auto query = kernel ? reinterpret_cast<TQuery>(reinterpret_cast<void*>(
                            GetProcAddress(kernel, "QueryFullProcessImageNameA")))
                      : nullptr;
  if (query) {
    constexpr DWORD QueryLimitedInformation = 0x1000;  // PROCESS_QUERY_LIMITED_INFORMATION
    THandle process(OpenProcess(QueryLimitedInformation, FALSE, processId));
    char path[MAX_PATH * 2] = "";
    DWORD size = sizeof path;
    if (process && query(process.Get(), 0, path, &size)) return std::string(path, size);
  }
  // A failed snapshot is INVALID_HANDLE_VALUE, as from CreateFile, and not null as from
  // OpenProcess; hence the other handle type.
  TFileHandle modules(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId));
  MODULEENTRY32 module = {};
  module.dwSize = sizeof module;
  if (modules && Module32First(modules.Get(), &module)) return module.szExePath;
  return std::string();
}

// The program files of the running processes named like an IDE's program.
// A process whose program file cannot be read (another user's, without the
// right to look) is not taken for an IDE.
std::vector<std::string> RunningIdePrograms() {
  std::vector<std::string> programs;
  TFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32 entry = {};
  // Process32First fails unless dwSize is set beforehand.
  entry.dwSize = sizeof entry;
  if (!snapshot || !Process32First(snapshot.Get(), &entry)) return programs;
  do {
    std::string name = NamePart(entry.szExeFile);
    // In a do loop continue goes to the condition, so Process32Next still moves on to the next
    // process.
    if (!SameText(name, "delphi32.exe") && !SameText(name, "bcb.exe")) continue;
    std::string path = ProcessProgramFile(entry.th32ProcessID);
    if (!path.empty()) programs.push_back(ComparablePath(path));
  } while (Process32Next(snapshot.Get(), &entry));
  return programs;
}

}  // namespace

std::string IdeProgramFile(const TMachineIdes& ides, int32_t index) {
  if (!IsProductIndex(index)) return std::string();
  const TBorlandProduct& row = ides.Row(index);
  if (row.RootFolder.empty()) return std::string();
  return JoinPath(JoinPath(row.RootFolder, "Bin"), ProgramName(index));
}

std::vector<int32_t> RunningIdes(const TMachineIdes& ides, const std::vector<int32_t>& rows) {
  std::vector<int32_t> running;
  std::vector<std::string> programs;
  bool listed = false;
  for (int32_t index : rows) {
    std::string own = IdeProgramFile(ides, index);
    if (own.empty()) continue;
    if (!listed) programs = RunningIdePrograms();
    listed = true;
    own = ComparablePath(own);
    for (const std::string& program : programs) {
      if (SameText(program, own)) {
        running.push_back(index);
        break;
      }
    }
  }
  return running;
}

std::vector<int32_t> ProductRows(int32_t products) {
  std::vector<int32_t> rows;
  for (int32_t i = 1; i <= BorlandProductCount; ++i)
    if (IdeDescriptor(i).ProductBit & products) rows.push_back(i);
  return rows;
}

void AddRows(std::vector<int32_t>& rows, const std::vector<int32_t>& more) {
  for (int32_t index : more) {
    bool known = false;
    // rows grows while more is read, so a row that stands twice in more is still added once.
    for (int32_t row : rows) known |= row == index;
    if (!known) rows.push_back(index);
  }
}

std::string IdeTitle(int32_t index) {
  if (!IsProductIndex(index)) return std::string();
  const TIdeDescriptor& ide = IdeDescriptor(index);
  return ide.Caption ? ide.Caption : ide.Name;  // C++Builder 3, never offered, has no caption
}

std::string RunningIdesText(const std::vector<int32_t>& rows, bool removal) {
  std::string names;
  for (int32_t index : rows) names += "\r\n    " + IdeTitle(index);
  std::string why = removal
                        ? "An IDE writes its package list back when it closes: closed after the removal, it would "
                          "go on naming the removed package."
                        : "An IDE writes its package list back when it closes: closed after the installation, it "
                          "would take the component out of it again.";
  return std::string("Please close ") + (rows.size() == 1 ? "this IDE" : "these IDEs") + " first:\r\n" + names +
         "\r\n\r\n" + why + "\r\n\r\nClick Retry when " + (rows.size() == 1 ? "it is" : "they are") +
         " closed, or Cancel to change nothing.";
}
