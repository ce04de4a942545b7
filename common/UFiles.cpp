// The whole-file helpers of UUtils: reading a file whole, and giving a file
// a new content whole or not at all through one staging file beside it.
#include "common/UHandles.h"
#include "common/UTypes.h"
#include "common/UUtils.h"

#include <aclapi.h>
#include <sddl.h>

#include <new>

namespace {

// No file the programs read whole is anywhere near this; a larger one is
// refused instead of being allocated.
constexpr LONGLONG MaxWholeFile = 0x10000000;  // 256 MB

// Refused wherever rewriting the target in place would be: another program
// holds it open, or it is read-only. A missing target is no obstacle. A
// rename alone might replace a file that another program still has open.
DWORD TargetBusy(const std::string& target) {
  TFileHandle probe(CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (probe) return 0;
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND ? 0 : error;
}

// The staging file, deleted again unless it was moved over its target.
class TStagingFile {
public:
  explicit TStagingFile(const std::string& target) : Path(StagingPath(target)) {}
  ~TStagingFile() {
    if (!Moved) DeleteFileA(Path.c_str());
  }
  TStagingFile(const TStagingFile&) = delete;
  TStagingFile& operator=(const TStagingFile&) = delete;

  const std::string Path;
  bool Moved = false;
};

DWORD MoveOver(TStagingFile& staging, const std::string& target) {
  if (!MoveFileExA(staging.Path.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return GetLastError();
  staging.Moved = true;
  return 0;
}

}  // namespace

DWORD ReadOpenFile(HANDLE file, std::string& content) {
  content.clear();
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) return GetLastError();
  if (size.QuadPart < 0 || size.QuadPart > MaxWholeFile) return ERROR_FILE_TOO_LARGE;
  try {
    content.assign(static_cast<std::size_t>(size.QuadPart), '\0');
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  DWORD read = 0;
  DWORD error = 0;
  if (!content.empty() && !ReadFile(file, &content[0], static_cast<DWORD>(content.size()), &read, nullptr))
    error = GetLastError();
  if (error == 0 && read != content.size()) error = ERROR_HANDLE_EOF;
  content.resize(read);
  return error;
}

DWORD ReadWholeFile(const std::string& path, std::string& content) {
  content.clear();
  if (path.size() > MaxPathLength) return ERROR_FILENAME_EXCED_RANGE;
  TFileHandle file(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return GetLastError();
  return ReadOpenFile(file.Get(), content);
}

DWORD WriteAll(HANDLE file, const void* data, std::size_t size) {
  DWORD written = 0;
  if (!WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr)) return GetLastError();
  return written == size ? 0 : ERROR_DISK_FULL;  // a short write without an error: no room left
}

HANDLE CreateFileInside(const std::string& folder, const std::string& name) {
  std::string path = JoinPath(folder, name);
  if (!LeadsInside(folder, path)) {
    SetLastError(ErrorLeadsElsewhere);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool TruncateFile(HANDLE file, std::size_t size) {
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  return SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

std::string StagingPath(const std::string& target) { return target + StagingSuffix; }

DWORD WriteFileStaged(const std::string& target, const std::function<DWORD(HANDLE)>& write) {
  if (StagingPath(target).size() > MaxPathLength) return ERROR_FILENAME_EXCED_RANGE;
  if (DWORD busy = TargetBusy(target)) return busy;
  TStagingFile staging(target);
  {
    TFileHandle file(CreateFileA(staging.Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return GetLastError();
    if (DWORD error = write(file.Get())) return error;
    // The new content is on the disk before it takes the target's name.
    if (!FlushFileBuffers(file.Get())) return GetLastError();
    if (!file.Reset()) return GetLastError();
  }
  return MoveOver(staging, target);
}

DWORD ReplaceFileContent(const std::string& target, const std::string& content) {
  return WriteFileStaged(target, [&content](HANDLE file) {
    return content.empty() ? 0 : WriteAll(file, content.data(), content.size());
  });
}

void DeleteOwnStaleFile(const std::string& path) {
  DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
    return;
  if (LeadsInside(FolderOf(path), path)) DeleteFileA(path.c_str());
}

DWORD CopyFileStaged(const std::string& from, const std::string& to) {
  if (StagingPath(to).size() > MaxPathLength) return ERROR_FILENAME_EXCED_RANGE;
  if (DWORD busy = TargetBusy(to)) return busy;
  TStagingFile staging(to);
  if (!CopyFileA(from.c_str(), staging.Path.c_str(), FALSE)) return GetLastError();
  return MoveOver(staging, to);
}

DWORD SetProgramFilesRights(const std::string& folder) {
  // Protected (P): no ACE of the parent's comes through; OICI: files and
  // subfolders inherit. 0x1200A9 is read and execute.
  const char rights[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200A9;;;BU)";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(rights, SDDL_REVISION_1, &descriptor, nullptr))
    return GetLastError();
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  DWORD error = GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) ? 0 : GetLastError();
  if (error == 0)
    error = SetNamedSecurityInfoA(const_cast<char*>(folder.c_str()), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, dacl, nullptr);
  LocalFree(descriptor);
  return error;
}

DWORD CopyFileAtRestart(const std::string& from, const std::string& to) {
  if (StagingPath(to).size() > MaxPathLength) return ERROR_FILENAME_EXCED_RANGE;
  TStagingFile staging(to);
  if (!CopyFileA(from.c_str(), staging.Path.c_str(), FALSE)) return GetLastError();
  if (!MoveFileExA(staging.Path.c_str(), to.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING))
    return GetLastError();
  staging.Moved = true;  // it waits for the restart under its name
  return 0;
}

DWORD ExtractResourceAtRestart(int32_t n, const std::string& path) {
  if (StagingPath(path).size() > MaxPathLength) return ERROR_FILENAME_EXCED_RANGE;
  TStagingFile staging(path);
  if (DWORD error = ExtractResource(n, staging.Path)) return error;
  if (!MoveFileExA(staging.Path.c_str(), path.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING))
    return GetLastError();
  staging.Moved = true;  // it waits for the restart under its name
  return 0;
}
