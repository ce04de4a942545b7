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

DWORD TUndoLogWriter::WriteKeyMade(HKEY root, const std::string& key) {
  return WriteKind(urKeyMade, static_cast<int32_t>(reinterpret_cast<ULONG_PTR>(root)), 0, key);
}

DWORD TUndoLogWriter::WriteKeywordLines(int32_t base, const std::string& name, const std::vector<std::string>& lines) {
  std::string text = name;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += "\r\n" + lines[i];
    // A record holds at most UndoTextMax bytes: the rest goes into the next.
    bool last = i + 1 == lines.size();
    if (last || text.size() + 2 + lines[i + 1].size() > UndoTextMax) {
      if (DWORD error = WriteKind(urKeywordLines, 0, base, text)) return error;
      text = name;
    }
  }
  return 0;
}

DWORD TUndoLogWriter::WriteSharedFile(int32_t base, const std::string& path, bool uncountedBefore) {
  return WriteKind(urSharedFile, uncountedBefore ? 1 : 0, base, path);
}

DWORD TUndoLogWriter::MarkRecord(const std::string& path, std::size_t offset, uint16_t kind) {
  TFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
  if (!file) return GetLastError();
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file.Get(), at, nullptr, FILE_BEGIN)) return GetLastError();
  uint32_t id = ItemId(kind, ifUndo);
  unsigned char bytes[4] = {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
                            static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
  if (DWORD error = WriteAll(file.Get(), bytes, sizeof bytes)) return error;
  return FlushFileBuffers(file.Get()) ? 0 : GetLastError();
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
