// The opcodes of the install script, its item flags and the facts of the
// undo log: one definition for the setup program's script and for the undo
// log that both programs read (whose record kinds are the items' ids).
#pragma once

#include <cstdint>

// Opcodes. The two top bits give the class: 0x4000 control items, 0x8000 the
// file work; items with neither bit are the IDE integration and the file
// operations that only serve it. What each opcode does is one row of the
// script's table (script/UOpcodeRules.h) and one of the undo table
// (undo/UnDo.h); a test checks that both have a row for every opcode here.
#define ZORV_SCRIPT_OPCODES(X)                                                  \
  X(siCompilePackage, 0x0006)    /* Path package project file, Value product bit */ \
  X(siRegisterPackage, 0x0008)   /* Path, Base: the design-time package file */ \
  X(siAppendText, 0x000A)        /* Path text, Value help-file slot 1..3, Base */ \
  X(siDeleteFile, 0x000B)        /* Path, Base */                               \
  X(siRegisterHelp, 0x000C)      /* Path help file name */                      \
  X(siSetHelpFolder, 0x000D)     /* Path, Base: folder for siRegisterHelp */    \
  X(siCreateRegKey, 0x000F)      /* Path key, Value registry root */            \
  X(siCheckFile, 0x0013)         /* Path, Base: fail unless it exists */        \
  X(siAddSearchPath, 0x0015)     /* Path, Base: folder for the library search path */ \
  X(siUninstallPrevious, 0x0018) /* none */                                     \
  X(siCopyFiles, 0x001A)         /* Path mask, Base, Path2, Base2 */            \
  X(siDeleteFiles, 0x001B)       /* Path mask, Base */                          \
  X(siMergeFiles, 0x001C)        /* Path, Base into Path2, Base2 */             \
  X(siIfProduct, 0x4003)         /* Value ProductBit mask: begin a block */     \
  X(siEndIfProduct, 0x4004)      /* Value mask: end of an siIfProduct block */  \
  X(siSelectProduct, 0x4009)     /* Value product index 1..8 */                 \
  X(siUndoInfo, 0x400E)          /* Value fact number (its undo record carries the fact) */ \
  X(siIfItem, 0x4016)            /* Value ItemBit mask: begin a block */        \
  X(siEndIfItem, 0x4017)         /* Value mask: end of an siIfItem block */     \
  X(siCreateDirectory, 0x8001)   /* Path, Base */                               \
  X(siExtractFile, 0x8002)       /* Path, Base, Value resource */               \
  X(siClearDirectory, 0x8005)    /* Path, Base */                               \
  X(siSetCurrentDir, 0x8007)     /* Path, Base */                               \
  X(siExtractIfMissing, 0x8010)  /* Path, Base, Value resource */               \
  X(siExtractIfNewer, 0x8011)    /* Path, Base, Value resource */               \
  X(siRegisterUninstall, 0x8012) /* Path uninstaller file name */               \
  X(siCopyFile, 0x8014)          /* Path, Base, Target */

enum TScriptOpcode : uint16_t {
#define ZORV_OPCODE_ENUM(name, value) name = value,
  ZORV_SCRIPT_OPCODES(ZORV_OPCODE_ENUM)
#undef ZORV_OPCODE_ENUM
};

// Every opcode, in the order of the list above.
constexpr uint16_t ScriptOpcodes[] = {
#define ZORV_OPCODE_VALUE(name, value) name,
    ZORV_SCRIPT_OPCODES(ZORV_OPCODE_VALUE)
#undef ZORV_OPCODE_VALUE
};

// Record kind written by no script item: the user profile whose registry
// the records after it (until the next such record) changed. Text: the
// profile's SID, or "Default" for the default profile. An uninstaller that
// does not know it passes over it, as over every unknown kind.
constexpr uint16_t urSelectProfile = 0x401D;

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
