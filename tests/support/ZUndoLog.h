// Undo logs for tests: built record by record, and read back record by
// record, for the tests of both sides of the log (the setup program that
// writes it, the engine that replays it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "undo/UUndoLog.h"

namespace ztest {

// A record of an undo log: kind is the opcode and the flags (ukUndo is set
// in every record the setup program writes; ukSkippable too for the
// product key).
TUndoRecord UndoRecord(uint16_t opcode, int32_t value, int32_t base, const std::string& text,
                       uint32_t flags = ukUndo);

// An undo log built record by record after its magic; Ends holds the offset
// after each record.
struct TUndoLogBuilder {
  std::string Bytes = UndoLogMagic;
  std::vector<std::size_t> Ends;

  TUndoLogBuilder& Add(const TUndoRecord& record);
  TUndoLogBuilder& Add(uint16_t opcode, int32_t value, int32_t base, const std::string& text,
                       uint32_t flags = ukUndo);
  TUndoLogBuilder& Fact(int32_t fact, const std::string& text);
  // The seven facts in the order of the shipped script (items 0-6).
  TUndoLogBuilder& Facts(const std::string& rootPath, const std::string& uninstallKey);
  void Write(const std::string& path) const;
};

// The whole records of a log after its magic, in file order.
std::vector<TUndoRecord> UndoRecords(const std::string& log);

}  // namespace ztest
