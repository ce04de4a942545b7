// The undo log as the setup program writes it: the one place where its
// records are built into bytes, written and flushed.
//
// Every change that the removal reverses has its record on the disk before
// the change is made: a record is flushed as it is written, and a write
// that fails (a full disk) is cut back to the end of the last whole record,
// so that the log never ends in a part of one. The caller then makes no
// change that the log does not record.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/UHandles.h"
#include "undo/UUndoLog.h"

class TUndoLogWriter {
public:
  // The log's name in the destination folder.
  static constexpr char FileName[] = "uninst.log";

  // Creates FileName anew in folder (never through a link on its way) and
  // writes the magic. 0, or the error that kept it from being created or
  // from taking its magic: every write then fails with it.
  DWORD Create(const std::string& folder);
  // The log's path, named by Create whether or not it could create it.
  const std::string& Path() const { return FPath; }
  void Close() { File.Reset(); }

  // A record, whole and on the disk; 0 or the Win32 error.
  DWORD Write(const TUndoRecord& record);

  // The records that no script item has, written after the item they
  // belong to:
  // the profile whose registry the records after it changed (/ALLUSERS);
  DWORD WriteProfile(const std::string& profile);
  // the folder of the siCreateDirectory record before it (value, base and
  // path as that record has them) was there before the installation;
  DWORD WriteFolderExisted(int32_t value, int32_t base, const std::string& path);
  // a parent of the destination that the installation made (its full path);
  DWORD WriteParentFolder(const std::string& folder);
  // a file that a package build made (a record of siExtractFile's kind with
  // no resource), at path of base.
  DWORD WriteBuiltFile(int32_t base, const std::string& path);
  // The records written before an item's own: a registry key that the
  // item's change makes (root, path);
  DWORD WriteKeyMade(HKEY root, const std::string& key);
  // the lines that a merge adds to the keyword file name of base (as many
  // records as their length needs);
  DWORD WriteKeywordLines(int32_t base, const std::string& name, const std::vector<std::string>& lines);
  // a reference in the shared-file counts for the copy at path of base.
  DWORD WriteSharedFile(int32_t base, const std::string& path, bool uncountedBefore);

  // Rewrites the kind of the record that begins at offset of the log at
  // path in place (its length stays), flushed: how a removal marks a record
  // done. 0 or the Win32 error.
  static DWORD MarkRecord(const std::string& path, std::size_t offset, uint16_t kind);

private:
  DWORD WriteKind(uint16_t kind, int32_t value, int32_t base, const std::string& text);
  DWORD WriteBytes(const std::string& bytes);

  TFileHandle File;
  std::string FPath;
  std::size_t Size = 0;  // the bytes of whole records written so far
  DWORD Error = 0;       // why the log could not be created
};
