// Process-wide run state shared by both programs, and the base-folder
// selectors through which every path of the install script and of the undo
// log is resolved.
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

// The destination folder of the installation, without a trailing backslash.
extern std::string RootPath;

// The current row of the IDE catalogue (ide/UBorland, IsProductIndex); 0
// until a product is selected.
extern int32_t CurrentProduct;
