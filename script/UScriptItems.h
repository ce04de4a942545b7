// The install script: the item record, the opcodes, and the fixed table of
// the 297 items that describe the whole installation.
#pragma once

#include <cstdint>
#include <string>

#include "common/UTypes.h"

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

constexpr uint16_t ocControl = 0x4000;   // control items
constexpr uint16_t ocCopyOnly = 0x8000;  // performed in copy-only mode too

// Flags bits.
constexpr uint16_t ifUndo = 0x0001;       // append the item's undo record after it has run
constexpr uint16_t ifSkippable = 0x0002;  // the uninstaller's keep mode skips the record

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

// Destination of siCopyFile.
struct TScriptTarget {
  const char* Path;
  int32_t Base;
};

struct TScriptItem {
  uint16_t Opcode;
  uint16_t Flags;
  const char* Path;  // relative path, mask, text or registry key; may be null
  int32_t Value;     // resource, mask, product index, registry root, slot or fact
  int32_t Base;      // base-folder selector of Path
  const char* Path2; // second path (siMergeFiles, siCopyFiles); may be null
  int32_t Base2;
  int32_t Reserved;  // 0 in every item; nothing reads it
  const TScriptTarget* Target;  // destination of siCopyFile; may be null
};

// Opcode in the low half, Flags in the high half: what the error box shows
// and what an undo record stores as its kind.
inline uint32_t ScriptItemId(const TScriptItem& item) {
  return static_cast<uint32_t>(item.Opcode) + static_cast<uint32_t>(item.Flags) * 65536u;
}

inline bool IsControlOpcode(uint16_t opcode) { return (opcode & ocControl) != 0; }
inline bool RunsInCopyOnly(uint16_t opcode) { return (opcode & (ocControl | ocCopyOnly)) != 0; }

// The item's Path, empty when null.
inline std::string ItemPath(const TScriptItem& item) { return item.Path ? item.Path : ""; }

// JoinPath(GetBaseFolder(Base), Path) of an item.
std::string FullPath(const TScriptItem& item);
// The same for Path2 and Base2.
std::string FullPath2(const TScriptItem& item);
// The same for the item's Target (empty without one).
std::string TargetPath(const TScriptItem& item);

constexpr int ScriptItemCount = 297;
extern const TScriptItem ScriptItems[ScriptItemCount];
