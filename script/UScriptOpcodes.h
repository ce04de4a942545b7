// The opcodes of the install script, its item flags and the facts of the
// undo log: one definition for the setup program's script and for the undo
// log that both programs read (whose record kinds are the items' ids).
#pragma once

#include <cstdint>

// Opcodes. The two top bits give the class: 0x4000 control items, 0x8000 the
// file work that copy-only mode still does; items with neither bit are the
// IDE integration and the file operations that only serve it. An opcode not
// dispatched by the runner (the block ends, siUndoInfo) does nothing.
enum TScriptOpcode : uint16_t {
  siCompilePackage = 0x0006,     // Path package project file, Value product bit
  siRegisterPackage = 0x0008,    // Path, Base: the design-time package file
  siAppendText = 0x000A,         // Path text, Value help-file slot 1..3, Base
  siDeleteFile = 0x000B,         // Path, Base
  siRegisterHelp = 0x000C,       // Path help file name
  siSetHelpFolder = 0x000D,      // Path, Base: folder for siRegisterHelp
  siCreateRegKey = 0x000F,       // Path key, Value registry root
  siCheckFile = 0x0013,          // Path, Base: fail unless it exists
  siAddSearchPath = 0x0015,      // Path, Base: folder for the library search path
  siUninstallPrevious = 0x0018,  // none
  siCopyFiles = 0x001A,          // Path mask, Base, Path2, Base2
  siDeleteFiles = 0x001B,        // Path mask, Base
  siMergeFiles = 0x001C,         // Path, Base into Path2, Base2
  siIfProduct = 0x4003,          // Value ProductBit mask: begin a block
  siEndIfProduct = 0x4004,       // Value mask: end of an siIfProduct block
  siSelectProduct = 0x4009,      // Value product index 1..8
  siUndoInfo = 0x400E,           // Value fact number (its undo record carries the fact)
  siIfItem = 0x4016,             // Value ItemBit mask: begin a block
  siEndIfItem = 0x4017,          // Value mask: end of an siIfItem block
  siCreateDirectory = 0x8001,    // Path, Base
  siExtractFile = 0x8002,        // Path, Base, Value resource
  siClearDirectory = 0x8005,     // Path, Base
  siSetCurrentDir = 0x8007,      // Path, Base
  siExtractIfMissing = 0x8010,   // Path, Base, Value resource
  siExtractIfNewer = 0x8011,     // Path, Base, Value resource
  siRegisterUninstall = 0x8012,  // Path uninstaller file name
  siCopyFile = 0x8014,           // Path, Base, Target
};

// Record kind written by no script item: the user profile whose registry
// the records after it (until the next such record) changed. Text: the
// profile's SID, or "Default" for the default profile. An uninstaller that
// does not know it passes over it, as over every unknown kind.
constexpr uint16_t urSelectProfile = 0x401D;

// The items that /ALLUSERS runs once for every user profile.
constexpr bool RegistersPerProfile(uint16_t opcode) {
  return opcode == siRegisterPackage || opcode == siAddSearchPath;
}

constexpr uint16_t ocControl = 0x4000;   // control items
constexpr uint16_t ocCopyOnly = 0x8000;  // performed in copy-only mode too

// Flags bits.
constexpr uint16_t ifUndo = 0x0001;       // the item writes its undo record (before it runs)
constexpr uint16_t ifSkippable = 0x0002;  // the uninstaller's keep mode skips the record

// An item's id (the error box's ScriptItemId, an undo record's Kind): the
// opcode in the low half, the Flags in the high half.
constexpr uint32_t KindOfFlags(uint16_t flags) { return static_cast<uint32_t>(flags) << 16; }
constexpr uint32_t ItemId(uint16_t opcode, uint16_t flags) { return opcode | KindOfFlags(flags); }

// Facts carried by siUndoInfo records (their Value).
enum TUndoFact : int32_t {
  ufTitle = 1,
  ufVersion = 2,
  ufEdition = 3,
  ufRootPath = 4,
  ufProductKey = 5,
  ufReverse = 6,  // no text: ends the fact section and orders the reverse replay
  ufUninstallKey = 7,
};
