// What the runner does with the items of each opcode: one row for every
// opcode (ScriptOpcodes), read by the dispatch, the blocks, the records
// written before a change, the progress page's captions, copy-only mode,
// /X, /ALLUSERS and the size of the Add/Remove Programs entry. What the
// removal does with their records is the undo table's (undo/UnDo.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "undo/UScriptOpcodes.h"

struct TOperationEnv;
struct TScriptItem;

// An item's operation (script/UOperations.h): 0, or the Win32 error or a
// small code of its own.
using TOperation = int32_t (*)(TOperationEnv& env, const TScriptItem& item);

// Which selection mask a block's begin item tests.
enum TBlockTest : uint8_t {
  btNone,      // not a block's begin
  btItems,     // SelectedItems (install items)
  btProducts,  // SelectedProducts (IDEs)
};

// The text of the undo record of an item with ifUndo.
enum TRecordText : uint8_t {
  rxPath,    // the item's Path, with its Base
  rxFact,    // the fact its Value names (siUndoInfo), without a Base
  rxTarget,  // the path and Base of its Target: the copy that was made
};

// What the records after an item's own say that its change leaves the
// installation owning.
enum TOwnedChange : uint8_t {
  ocNothing,
  ocFolder,      // a folder: whether it was there before, and the parents of the destination made
  ocProductKey,  // the product record's key, when the item names it; the keys it makes
  ocHelpKey,     // the Windows help key, when the item makes it
};

// What /X does with an item: only the folders and the payload files.
enum TExtraction : uint8_t { exNothing, exFolder, exPayload };

struct TOpcodeRule {
  uint16_t Opcode;
  // The operation; null: the item does nothing when it runs (siUndoInfo
  // writes only its record, the blocks are the runner's own).
  TOperation Operation;
  // The progress page's caption while the item runs; null keeps the last.
  const char* Caption;
  // A block's begin: the end opcode of its block and the mask it tests.
  uint16_t BlockEnd;
  TBlockTest BlockTest;
  TRecordText RecordText;
  TOwnedChange Owned;
  bool WritesPayload;  // extracts a payload resource into a file
  // Runs in copy-only mode (/C) too.
  bool CopyOnly;
  // /ALLUSERS runs it once for every user profile.
  bool PerProfile;
  TExtraction Extraction;
  // Makes an IDE current: the first after an IDE's block begins, the last
  // before it ends.
  bool SelectsIde;
  // Names a file of its IDE's folder that the installation owns (written
  // or built): the files that clearing the folder may delete, and those
  // that a build's own records leave out.
  bool OwnsBlockFile;
  // Names the file that the build before it made (its check).
  bool ChecksBuild;
};

extern const TOpcodeRule OpcodeRules[];
extern const std::size_t OpcodeRuleCount;

// The row of an opcode; null for one that has none.
const TOpcodeRule* OpcodeRule(uint16_t opcode);

bool RunsInCopyOnly(uint16_t opcode);
bool WritesPayload(uint16_t opcode);
bool RegistersPerProfile(uint16_t opcode);
