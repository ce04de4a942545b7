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

#include "undo/UScriptOpcodes.h"

constexpr char UndoLogMagic[] = "UNQNW01";  // written without its terminator
constexpr std::size_t UndoLogMagicSize = 7;
constexpr std::size_t UndoRecordOverhead = 16;        // a record with an empty text
constexpr std::size_t UndoTextMax = 65535 - UndoRecordOverhead;  // RecordLength is 16 bits

constexpr uint32_t ukUndo = KindOfFlags(ifUndo);            // set in every record
constexpr uint32_t ukSkippable = KindOfFlags(ifSkippable);  // keep mode skips the record

// Record kind 0x0019 is written by no script item; it is replayed like an
// siAppendText record.
constexpr uint16_t urAppendTextAlt = 0x0019;

// Record kinds that no script item has: the runner writes them right after
// the record of the item they belong to. An uninstaller that does not know
// them passes over them, as over every kind without an action.
// The folder of the siCreateDirectory record before it (same Base and Text)
// was there before the installation: the removal never removes it.
constexpr uint16_t urFolderExisted = 0x8020;
// A parent of the destination folder that the installation made (Text its
// full path, Base 0), after the destination's siCreateDirectory record: the
// removal removes it when it is empty, after the destination.
constexpr uint16_t urParentFolder = 0x8021;
// Besides, a file that a package build made and no item names has a record
// of kind siExtractFile with Value 0, after the build's item.
//
// The kinds below are written before the change they record, ahead of the
// item's own record, so that the replay meets them after it.
// A registry key that the installation made (Value its root key, Text its
// path), outermost first: the removal deletes it when it is empty.
constexpr uint16_t urKeyMade = 0x8022;
// The lines that a merge added to a keyword file of the current IDE (Base
// its help folder): Text is the file's name, then each line after a CR LF.
// The removal takes exactly these lines out again.
constexpr uint16_t urKeywordLines = 0x8023;
// A reference in Windows' shared-file counts for a file copied into the
// system folder (Base and Text the copy's; Value 1 when the file was there
// without a count, which then counts as one user). The removal gives the
// reference back and deletes the file when no user is left.
constexpr uint16_t urSharedFile = 0x8024;
// An urSharedFile record whose reference a removal gave back: the removal
// rewrites the kind in place before it lowers the count, so that a removal
// run again lowers it no second time.
constexpr uint16_t urSharedFileReleased = 0x8025;

// The record kinds besides the opcodes: each has its row in the undo table
// as every opcode has.
constexpr uint16_t UndoOnlyKinds[] = {urAppendTextAlt, urSelectProfile, urFolderExisted, urParentFolder,
                                      urKeyMade,       urKeywordLines,  urSharedFile,    urSharedFileReleased};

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
