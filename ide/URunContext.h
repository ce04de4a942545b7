// The state of one run of the install script, or of one replay of its undo
// log, and the machine it runs on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/UTypes.h"
#include "common/UUtils.h"
#include "common/UWindowsFolders.h"
#include "ide/UBorland.h"

// What a run finds on the machine and does not change while it runs: the
// IDEs and Windows' own folders. Looked up once for a run (LookUpMachine)
// and handed to it.
struct TMachine {
  TMachineIdes Ides;
  TWindowsFolders Folders;
};
TMachine LookUpMachine();

// A run's state: the choice it carries out, the machine it carries it out
// on, and what its items set for the items after them. The runner (TScript)
// and the replay (TDeinstall) each own one and hand it to every operation
// and undo action, so that none of them reads or leaves process-wide state
// behind its caller's back.
struct TRunContext : TChoice {
  TMachine Machine;
  // The current row of the IDE catalogue (IsProductIndex); 0 until the run
  // selects a product.
  int32_t CurrentProduct = 0;
  // The folder that siRegisterHelp writes as a help file's location; set by
  // siSetHelpFolder.
  std::string HelpFolder;
  // The folder that siSetCurrentDir names, in which the items after it run
  // (a relative path, a package build); empty until then: the caller's own
  // current folder.
  std::string CurrentDir;
  // The folders that the run's changes were checked against, each found
  // once (ChangeRootOf): what the run knows of them, not a state of its
  // items.
  mutable std::vector<TChangeRoot> ChangeRoots;
};

// The run's TChangeRoot of folder (the same text), found on its first use;
// valid until the next call.
const TChangeRoot& ChangeRootOf(const TRunContext& context, const std::string& folder);

// The row of the machine's IDEs that the context's CurrentProduct names, or
// null unless it is 1..8.
const TBorlandProduct* CurrentRow(const TRunContext& context);

// The folder of a base-folder selector (bfWindows .. bfSystem) for a run:
// bfRootPath is the context's destination, the IDE folders are its current
// row's. Empty for an unknown selector, and for bfProductRoot /
// bfProductHelp unless CurrentProduct is 1..8.
std::string GetBaseFolder(const TRunContext& context, int32_t selector);
