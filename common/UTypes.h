// The run context shared by both programs, and the base-folder selectors
// through which every path of the install script and of the undo log is
// resolved.
#pragma once

#include <cstdint>
#include <string>

// Base-folder selectors (the Base fields of script items, script targets and
// undo records); any other value resolves to an empty folder.
enum TBaseFolder : int32_t {
  bfWindows = 1,      // the Windows directory
  bfProductRoot = 2,  // RootFolder of the current product
  bfRootPath = 3,     // the destination folder RootPath
  bfProductHelp = 4,  // RootFolder of the current product + "\Help\"
  bfTemp = 5,         // the temporary-files folder
  bfSystem = 6,       // the Windows system directory
};

// The longest path that the helpers accept: the Windows limit of 260
// characters including the terminating zero.
constexpr std::size_t MaxPathLength = 259;

// The user's choice: the destination folder and what goes into it.
struct TChoice {
  std::string RootPath;          // the destination folder, without a trailing backslash
  int32_t SelectedItems = 0;     // ORs of the chosen install items' ItemBit
  int32_t SelectedProducts = 0;  // ... and of their ProductBit
  int32_t ProposedProducts = 0;  // the IDEs (ProductBit) that the choice was proposed with
};

// The state of one run of the install script, or of one replay of its undo
// log: the choice it carries out and what its items set for the items after
// them. The runner (TScript) and the replay (TDeinstall) each own one and
// hand it to every operation and undo action, so that none of them reads or
// leaves process-wide state behind its caller's back. The machine's IDEs are
// the catalogue's (ide/UBorland), found once by DetectProducts.
struct TRunContext : TChoice {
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
};

// The folders that depend on no run: bfWindows, bfSystem and bfTemp (with
// its trailing backslash, as Windows gives it). Empty for any other selector
// and when Windows cannot tell.
std::string FixedFolder(int32_t selector);
