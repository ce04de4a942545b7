// The user's choice, and the base-folder selectors through which every path
// of the install script and of the undo log is resolved.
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
  // The ProductBit of each IDE that the selection proposed (installed, and
  // chosen last time when there was a last time): the install log's header
  // names the chosen ones among them.
  int32_t ProposedProducts = 0;
};

// The folders that depend on no run: bfWindows, bfSystem and bfTemp (with
// its trailing backslash, as Windows gives it). Empty for any other selector
// and when Windows cannot tell.
std::string FixedFolder(int32_t selector);
