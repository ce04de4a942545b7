// The records that go into the undo log before an item's change: the
// item's own, and what the change leaves the installation owning.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ide/URunContext.h"
#include "script/UScriptItems.h"
#include "undo/UUndoLogWriter.h"

// The undo record of an item: its id, Value and Base, and the text that its
// opcode's row names (its path, its fact, its copy's target).
TUndoRecord ItemRecord(const TScriptItem& item, const TRunContext& context);

// Which of the destination and its parents were there before the run (the
// ones the installation makes are removed with it, the others never), and
// the records after an item's own that say what its change leaves the
// installation owning.
// urKeyMade records for each key on the way to key (below its first level)
// that is not there yet, outermost first: written before the change that
// makes them. 0 or the Win32 error of the write.
DWORD WriteKeysMade(HKEY root, const std::string& key, TUndoLogWriter& log);

class TOwnership {
public:
  // Looks which of the destination and its parents are there now, before
  // the run makes any; a folder that the previous installation made and
  // left for the user's files (previousOwnFolders, canonical) counts as
  // made.
  void NoteBefore(const std::string& rootPath, const std::vector<std::string>& previousOwnFolders);
  // The parents of the destination that this installation makes, the
  // innermost first.
  const std::vector<std::string>& ParentsMade() const { return FParentsMade; }
  // The records after item's own: urFolderExisted for a folder that was
  // there before, urParentFolder for each parent made after the
  // destination's record. 0 or the Win32 error of the write.
  DWORD Write(const TScriptItem& item, const TRunContext& context, TUndoLogWriter& log);
  // The records before item's own: urKeyMade for each registry key that
  // its change makes (the product key and the maker's key above it, the
  // Windows help key), outermost first, so that the replay meets them after
  // the item's and removes each key when it is empty. 0 or the Win32 error.
  DWORD WriteBefore(const TScriptItem& item, TUndoLogWriter& log);
  // The product key's item has its undo record: the product record that
  // the end of the run writes into that key can be removed again.
  bool ProductKeyRecorded() const { return FProductKeyRecorded; }

private:
  bool WasThereBefore(const std::string& folder) const;

  std::vector<std::string> PreviousOwnFolders;
  bool DestinationWasThere = false;  // before this run and not the previous installation's
  std::vector<std::string> FParentsMade;
  bool FProductKeyRecorded = false;
};
