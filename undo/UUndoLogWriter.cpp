#include "undo/UUndoLogWriter.h"

#include "common/UUtils.h"

DWORD TUndoLogWriter::Create(const std::string& folder) {
  File.Reset();
  Size = 0;
  FPath = JoinPath(folder, FileName);
  File.Reset(CreateFileInside(folder, FileName));
  if (!File) {
    Error = GetLastError();
    if (Error == 0) Error = ERROR_CANNOT_MAKE;
    return Error;
  }
  Error = 0;
  Error = WriteBytes(std::string(UndoLogMagic, UndoLogMagicSize));
  return Error;
}

DWORD TUndoLogWriter::Write(const TUndoRecord& record) { return WriteBytes(EncodeUndoRecord(record)); }

DWORD TUndoLogWriter::WriteKind(uint16_t kind, int32_t value, int32_t base, const std::string& text) {
  TUndoRecord record;
  record.Kind = ItemId(kind, ifUndo);
  record.Value = value;
  record.Base = base;
  record.Text = text;
  return Write(record);
}

DWORD TUndoLogWriter::WriteProfile(const std::string& profile) { return WriteKind(urSelectProfile, 0, 0, profile); }

DWORD TUndoLogWriter::WriteFolderExisted(int32_t value, int32_t base, const std::string& path) {
  return WriteKind(urFolderExisted, value, base, path);
}

DWORD TUndoLogWriter::WriteParentFolder(const std::string& folder) { return WriteKind(urParentFolder, 0, 0, folder); }

DWORD TUndoLogWriter::WriteBuiltFile(int32_t base, const std::string& path) {
  return WriteKind(siExtractFile, 0, base, path);
}

DWORD TUndoLogWriter::WriteBytes(const std::string& bytes) {
  if (Error != 0) return Error;
  if (!File) return ERROR_INVALID_HANDLE;
  DWORD error = WriteAll(File.Get(), bytes.data(), bytes.size());
  if (error == 0 && !FlushFileBuffers(File.Get())) error = GetLastError();
  if (error == 0) {
    Size += bytes.size();
    return 0;
  }
  // A record written in part would end the replay of every record after it.
  TruncateFile(File.Get(), Size);
  return error;
}
