/*
 * Builds an undo log in memory as one byte string and splits such a string back into its records.
 * Fact and both forms of Add end in the one place that encodes a record, so Bytes and Ends grow
 * together. Only Write touches the disk.
 */
#include "tests/support/ZUndoLog.h"

#include "UVersion.h"
#include "tests/support/ZTest.h"

namespace ztest {

TUndoRecord UndoRecord(uint16_t opcode, int32_t value, int32_t base, const std::string& text, uint32_t flags) {
  TUndoRecord record;
  record.Kind = opcode | flags;
  record.Value = value;
  record.Base = base;
  record.Text = text;
  return record;
}

TUndoLogBuilder& TUndoLogBuilder::Add(const TUndoRecord& record) {
  Bytes += EncodeUndoRecord(record);
  // Taken after the append, so it is where this record ends and the next will start.
  Ends.push_back(Bytes.size());
  return *this;
}

TUndoLogBuilder& TUndoLogBuilder::Add(uint16_t opcode, int32_t value, int32_t base, const std::string& text,
                                      uint32_t flags) {
  return Add(UndoRecord(opcode, value, base, text, flags));
}

TUndoLogBuilder& TUndoLogBuilder::Fact(int32_t fact, const std::string& text) {
  return Add(siUndoInfo, fact, 0, text);
}

TUndoLogBuilder& TUndoLogBuilder::Facts(const std::string& rootPath, const std::string& uninstallKey) {
  return Fact(ufTitle, "Zorvane component")
      .Fact(ufVersion, ZORV_VERSION_TEXT)
      .Fact(ufEdition, "standard edition")
      .Fact(ufRootPath, rootPath)
      .Fact(ufProductKey, "Software\\Quorvelworks\\Zorvane")
      .Fact(ufUninstallKey, uninstallKey)
      .Fact(ufReverse, "");
}

void TUndoLogBuilder::Write(const std::string& path) const { WriteFileBytes(path, Bytes); }

std::vector<TUndoRecord> UndoRecords(const std::string& log) {
  std::vector<TUndoRecord> records;
  std::size_t at = UndoLogMagicSize, length = 0;
  TUndoRecord record;
  // Stops at the first offset where no record can be read; what was read before it is still
  // returned.
  while (ReadUndoRecordAt(log, at, log.size(), record, length)) {
    records.push_back(record);
    at += length;
  }
  return records;
}

}  // namespace ztest
