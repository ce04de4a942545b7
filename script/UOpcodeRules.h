// What the runner does with the items of each opcode: one row for every
// opcode (ScriptOpcodes), read by the dispatch, the progress page's
// captions, copy-only mode, /ALLUSERS and the size of the Add/Remove
// Programs entry. What the removal does with their records is the undo
// table's (undo/UnDo.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "undo/UScriptOpcodes.h"

class TScript;

struct TOpcodeRule {
  uint16_t Opcode;
  // The runner's operation for the current item; null: the item does
  // nothing when it runs (siUndoInfo writes only its record, the block ends
  // only close a skipped block).
  int32_t (TScript::*Operation)();
  // The progress page's caption while the item runs; null keeps the last.
  const char* Caption;
  bool WritesPayload;  // extracts a payload resource into a file
  // Runs in copy-only mode (/C) too.
  bool CopyOnly;
  // /ALLUSERS runs it once for every user profile.
  bool PerProfile;
};

// The table itself (UScript.cpp): a friend of TScript's, for its operations.
struct TOpcodeTable {
  static const TOpcodeRule Rows[];
  static const std::size_t Count;
};

// The row of an opcode; null for one that has none.
const TOpcodeRule* OpcodeRule(uint16_t opcode);

bool RunsInCopyOnly(uint16_t opcode);
bool WritesPayload(uint16_t opcode);
bool RegistersPerProfile(uint16_t opcode);
