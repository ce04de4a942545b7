// The format of the undo log "uninst.log": its magic, its records, building
// a record and reading records back in either direction.
//
// Plain bytes in, records out: this unit uses no Win32, so that it builds
// for the build machine too. Every read is bounds-checked against the data
// it is given; no record is ever read from outside it.
//
// File layout (little-endian, no padding):
//   0      7  magic "UNQNW" + two ASCII digits (written as "01")
//   7      .. records, back to back, to the end of the file
// Record:
//   0      4  Kind          ScriptItemId of the item: opcode | Flags << 16
//   4      4  Value         the item's Value
//   8      4  Base          base-folder selector of Text when it is a path
//   12     2  TextLength    n
//   14     n  Text          ANSI, no terminator
//   14+n   2  RecordLength  n + 16
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr char UndoLogMagic[] = "UNQNW01";  // written without its terminator
constexpr std::size_t UndoLogMagicSize = 7;
constexpr std::size_t UndoRecordOverhead = 16;        // a record with an empty text
constexpr std::size_t UndoTextMax = 65535 - UndoRecordOverhead;  // RecordLength is 16 bits

constexpr uint32_t ukUndo = 0x00010000;       // Flags bit 0, set in every record
constexpr uint32_t ukSkippable = 0x00020000;  // Flags bit 1: keep mode skips the record

// The opcodes of the records that the replay acts on and the facts of the
// fact section. They are the values of the script items that write them;
// the uninstaller links no script code, so the undo side keeps its own copy
// here, in a namespace of its own so that both can be included together.
namespace undolog {

enum TRecordOpcode : uint16_t {
  siRegisterPackage = 0x0008,   // Text package file, Base
  siAppendText = 0x000A,        // Text appended help line, Value help-file slot 1..3, Base
  siDeleteFile = 0x000B,        // Text file, Base
  siRegisterHelp = 0x000C,      // Text help file name (a value name)
  siCreateRegKey = 0x000F,      // Text key path, Value root key
  siAddSearchPath = 0x0015,     // Text folder, Base
  siAppendTextAlt = 0x0019,     // written by no script item; replayed as siAppendText
  siSelectProduct = 0x4009,     // Value product index 1..8
  siUndoInfo = 0x400E,          // Value fact number, Text the fact
  siCreateDirectory = 0x8001,   // Text folder (empty: the Base folder itself), Base
  siExtractFile = 0x8002,       // Text file, Base
  siExtractIfMissing = 0x8010,  // Text file, Base
  siRegisterUninstall = 0x8012, // Text uninstaller file name, not used by the replay
  siCopyFile = 0x8014,          // Text the copy's destination, Base
};

// The facts, by the Value of an siUndoInfo record.
enum TUndoFact : int32_t {
  ufTitle = 1,
  ufVersion = 2,
  ufEdition = 3,
  ufRootPath = 4,
  ufProductKey = 5,
  ufReverse = 6,  // no text: ends the fact section and orders the reverse replay
  ufUninstallKey = 7,
};

}  // namespace undolog

struct TUndoRecord {
  uint32_t Kind = 0;
  int32_t Value = 0;
  int32_t Base = 0;
  std::string Text;

  uint16_t Opcode() const { return static_cast<uint16_t>(Kind & 0xFFFF); }
  bool Skippable() const { return (Kind & ukSkippable) != 0; }
  // RecordLength: the bytes the record takes in the log.
  std::size_t Length() const { return Text.size() + UndoRecordOverhead; }
};

// The bytes of one record. A text longer than UndoTextMax is cut to it, so
// that RecordLength stays exact.
std::string EncodeUndoRecord(const TUndoRecord& record);

// Whether data begins with a valid magic: at least 7 bytes, "UNQNW" exactly
// (case-sensitive), then two digits '0'..'9' (any two: "01" and "99" alike).
bool HasUndoLogMagic(const std::string& data);

// The offset just past the last whole record, walking forward from the
// magic: every record up to there lies wholly inside data and its
// RecordLength agrees with its TextLength. A log cut short, or damaged in a
// record, ends at the last record before the damage.
std::size_t EndOfWholeRecords(const std::string& data);

// Reads the record that begins at offset, if it lies wholly before limit
// (limit <= data.size()); length is its size in bytes. False when there is
// no such whole record.
bool ReadUndoRecordAt(const std::string& data, std::size_t offset, std::size_t limit,
                      TUndoRecord& record, std::size_t& length);

// Reads the record that ends at end (its RecordLength is the two bytes
// before end), if it begins at or after limit; length is its size. False
// when there is no such whole record.
bool ReadUndoRecordBefore(const std::string& data, std::size_t end, std::size_t limit,
                          TUndoRecord& record, std::size_t& length);
