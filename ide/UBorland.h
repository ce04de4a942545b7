// The catalogue of the supported Borland IDEs, the install items that the
// selection page offers, and the product record in which the setup program
// remembers the last installation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/UTypes.h"

// The rows of the catalogue, 1..8 (the Value of siSelectProduct, and
// CurrentProduct). Delphi 6 comes after the C++Builder rows.
enum TProductRow : int32_t {
  prDelphi3 = 1, prDelphi4, prDelphi5, prCBuilder3, prCBuilder4, prCBuilder5, prDelphi6, prCBuilder6,
};

// Each row's bit (SelectedProducts, the "InstallVersions" value, the
// siIfProduct masks and the compile items' Value): the row's index as a
// bit, 1 << (index - 1).
enum TProductBit : int32_t {
  pbDelphi3 = 0x01, pbDelphi4 = 0x02, pbDelphi5 = 0x04, pbCBuilder3 = 0x08,
  pbCBuilder4 = 0x10, pbCBuilder5 = 0x20, pbDelphi6 = 0x40, pbCBuilder6 = 0x80,
};

// Each install item's bit (SelectedItems, the "InstallItems" value and the
// siIfItem masks), in the order of the selection page's list; they differ
// from the product bits for the sixth-generation IDEs.
enum TItemBit : int32_t {
  itDelphi3 = 0x001, itDelphi4 = 0x002, itDelphi5 = 0x004, itDelphi6 = 0x008,
  itCBuilder4 = 0x010, itCBuilder5 = 0x020, itCBuilder6 = 0x040,
  itHelp = 0x080, itDelphiDemo = 0x100, itCBuilderDemo = 0x200,
};

// The tool that builds an IDE's packages: the command-line compiler
// (bin\dcc32.exe, the IDE's program bin\delphi32.exe) or make (bin\make.exe,
// the IDE's program bin\bcb.exe).
enum TIdeTool : int32_t { toolCompiler, toolMake };

// The texts that the installation appends to a help-file slot: the index
// text, the link text, both (index first) or none.
enum THelpTexts : uint8_t { htNone = 0, htIndex = 1, htLink = 2, htBoth = htIndex | htLink };

// Everything the product knows of one IDE, one row per IDE in catalogue
// order. The catalogue rows, the install items, the /ITEMS= names, the
// choice of build tool, the search-path value and the IDE's block of the
// install script (script/UScriptItems.cpp, from the row and the IDE's
// files in the payload) are all read from here; a new IDE is a new row and
// its payload.
struct TIdeDescriptor {
  int32_t Row;                 // a TProductRow: the row's index, 1..BorlandProductCount
  const char* Name;            // catalogue id written to install.log; also the IDE's folder in the destination
                               // and, in any letter case, its files' folder in the payload
  int32_t ProductBit;          // a TProductBit, 1 << (Row - 1)
  int32_t ItemBit;             // its install item's TItemBit; 0 when the selection page offers none
  const char* Caption;         // its install item's caption; null without an item
  const char* SwitchName;      // its install item's name in /ITEMS=; null without an item
  const char* RegKey;          // the same path under HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER
  TIdeTool Tool;
  const char* HelpFiles[3];    // help-file slots 1..3 in the IDE's Help folder; "" names no file; a
                               // keyword file (.als) takes the component's keywords
  const char* SearchPathValue; // the library search path's value name
  const char* RuntimePackage;  // the package files its script block builds; null without a block
  const char* DesignPackage;
  const char* Project;         // the package projects that Tool builds: ".dpk" (the compiler), ".bpk" or
                               // ".mak" (make), beside the packages' other sources in the payload; null
                               // without a block
  THelpTexts HelpTexts[3];     // what the installation appends to each help-file slot
  const char* HelpIndex;       // the help index cache in its Help folder, which its block deletes so that
                               // the IDE builds it anew with the component's help
  // Where the blocks of the shipped IDEs differ:
  const char* ClearedAs;       // how its block names its folder to clear it; null: as Name (Delphi 3 and 4
                               // name it from the destination's top)
  bool AllSupportFiles;        // its block writes every support file of the component beside its own
                               // files (Delphi 3), not only the resource file
};

// clang-format off
inline constexpr TIdeDescriptor IdeDescriptors[] = {
    {prDelphi3, "Delphi3", pbDelphi3, itDelphi3, "Delphi 3", "delphi3", "Software\\Borland\\Delphi\\3.0", toolCompiler,
     {"delphi3.cfg", "", ""}, "SearchPath", "zorv30.dpl", "dclzorv30.dpl",
     ".dpk", {htBoth, htNone, htNone}, "delphi3.gid", "\\Delphi3", true},
    {prDelphi4, "Delphi4", pbDelphi4, itDelphi4, "Delphi 4", "delphi4", "Software\\Borland\\Delphi\\4.0", toolCompiler,
     {"delphi4.cfg", "delphi4.ohi", "delphi4.ohl"}, "Search Path", "zorv40.bpl", "dclzorv40.bpl",
     ".dpk", {htBoth, htIndex, htLink}, "delphi4.gid", "\\Delphi4", false},
    {prDelphi5, "Delphi5", pbDelphi5, itDelphi5, "Delphi 5", "delphi5", "Software\\Borland\\Delphi\\5.0", toolCompiler,
     {"delphi5.ohi", "delphi5.ohl", ""}, "Search Path", "zorv50.bpl", "dclzorv50.bpl",
     ".dpk", {htIndex, htLink, htNone}, "delphi5.gid", nullptr, false},
    // Known to the catalogue only: no install item, no script block.
    {prCBuilder3, "CBuilder3", pbCBuilder3, 0, nullptr, nullptr, "Software\\Borland\\C++Builder\\3.0", toolMake,
     {"", "", ""}, "Search Path", nullptr, nullptr,
     nullptr, {htNone, htNone, htNone}, "bcb3.gid", nullptr, false},
    {prCBuilder4, "CBuilder4", pbCBuilder4, itCBuilder4, "C++Builder 4", "cbuilder4", "Software\\Borland\\C++Builder\\4.0", toolMake,
     {"bcb4.cfg", "bcb4.ohi", "bcb4.ohl"}, "Search Path", "zorv40.bpl", "dclzorv40.bpl",
     ".bpk", {htLink, htIndex, htLink}, "bcb4.gid", nullptr, false},
    {prCBuilder5, "CBuilder5", pbCBuilder5, itCBuilder5, "C++Builder 5", "cbuilder5", "Software\\Borland\\C++Builder\\5.0", toolMake,
     {"bcb5.ohi", "bcb5.ohl", ""}, "Search Path", "zorv50.bpl", "dclzorv50.bpl",
     ".mak", {htIndex, htLink, htNone}, "bcb5.gid", nullptr, false},
    {prDelphi6, "Delphi6", pbDelphi6, itDelphi6, "Delphi 6", "delphi6", "Software\\Borland\\Delphi\\6.0", toolCompiler,
     {"delphi6.ohi", "delphi6.ohl", "delphi6.als"}, "Search Path", "zorv60.bpl", "dclzorv60.bpl",
     ".dpk", {htIndex, htLink, htNone}, "delphi6.gid", nullptr, false},
    {prCBuilder6, "CBuilder6", pbCBuilder6, itCBuilder6, "C++Builder 6", "cbuilder6", "Software\\Borland\\C++Builder\\6.0", toolMake,
     {"bcb6.ohi", "bcb6.ohl", "bcb6.als"}, "Search Path", "zorv60.bpl", "dclzorv60.bpl",
     ".mak", {htIndex, htLink, htNone}, "bcb6.gid", nullptr, false},
};
// clang-format on

constexpr int BorlandProductCount = static_cast<int>(sizeof IdeDescriptors / sizeof IdeDescriptors[0]);

// Whether index names a row of the catalogue, 1..BorlandProductCount.
constexpr bool IsProductIndex(int32_t index) { return index >= 1 && index <= BorlandProductCount; }

// The descriptor of row index; IsProductIndex(index) must hold.
constexpr const TIdeDescriptor& IdeDescriptor(int32_t index) { return IdeDescriptors[index - 1]; }

namespace ide_detail {
constexpr bool RowsInOrder() {
  for (int i = 0; i < BorlandProductCount; ++i)
    if (IdeDescriptors[i].Row != i + 1 || IdeDescriptors[i].ProductBit != 1 << i) return false;
  return true;
}
}  // namespace ide_detail
static_assert(ide_detail::RowsInOrder(), "each row's Row is its index and its ProductBit 1 << (index - 1)");

// One row of the catalogue as a machine has it: the descriptor's fields
// with where detection found the IDE.
struct TBorlandProduct {
  const char* Name;        // catalogue id, e.g. "Delphi5"; written to install.log
  int32_t ProductBit;      // a TProductBit
  std::string RootFolder;  // run time: the RootDir value; empty when not found
  bool Installed;          // run time: the RootDir value could be read
  const char* RegKey;      // the same path under HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER
  const char* HelpFiles[3];  // slots 1..3 in the IDE's Help folder; "" names no file
  const TIdeDescriptor* Ide;  // the row's descriptor, from which the fields above are taken

  // The help configuration file of slot 1..3; empty for an empty slot or a
  // slot outside 1..3.
  std::string HelpFile(int32_t slot) const;

  // The IDE's keys under HKEY_CURRENT_USER that the installation writes and
  // its removal cleans: the design packages, and the library with the
  // search path, whose value Delphi 3 names without the blank.
  std::string KnownPackagesKey() const;
  std::string LibraryKey() const;
  const char* SearchPathValue() const;
};

// The IDEs of one machine: every row of the catalogue with what detection
// found of it. A value: a run is handed the one detected for it, and
// nothing of the process keeps another.
class TMachineIdes {
public:
  // The catalogue with no IDE installed.
  TMachineIdes();
  // Row index, 1..BorlandProductCount; std::out_of_range outside.
  const TBorlandProduct& Row(int32_t index) const { return Rows.at(static_cast<std::size_t>(index - 1)); }
  TBorlandProduct& Row(int32_t index) { return Rows.at(static_cast<std::size_t>(index - 1)); }
  // The first row whose ProductBit equals bit; null if none (also for 0).
  const TBorlandProduct* FindByBit(int32_t bit) const;
  const TBorlandProduct* begin() const { return Rows.data(); }
  const TBorlandProduct* end() const { return Rows.data() + Rows.size(); }

private:
  std::array<TBorlandProduct, BorlandProductCount> Rows;
};

// Reads the RootDir value of every row: the machine's IDEs now.
TMachineIdes DetectProducts();

// The folder that registering a package adds to the IDE's search path and
// its removal takes out again: the package's path without its file name, or
// the whole path when it names no folder.
std::string PackageSearchFolder(const std::string& package);

// Whether row index builds with the command-line compiler (the Delphi rows)
// rather than make; false outside the catalogue.
bool IsDelphiRow(int index);

// The catalogue's two subkeys of RegKey, both under HKEY_CURRENT_USER.
inline constexpr char KnownPackagesSubKey[] = "\\Known Packages";
inline constexpr char LibrarySubKey[] = "\\Library";
// The library search path's value name of row index (its descriptor's
// SearchPathValue): "SearchPath" for Delphi 3, "Search Path" for all others
// and outside the catalogue.
const char* SearchPathValueName(int index);

struct TInstallItem {
  int32_t ItemBit;     // bit in SelectedItems and in the InstallItems value
  const char* Caption;
  int32_t ProductBit;  // the IDE the item depends on, 0 for the extras
  const char* Name;    // its name in /ITEMS=
};

// The install items that depend on no IDE, after the IDEs' own.
inline constexpr TInstallItem ExtraInstallItems[] = {
    {itHelp, "Context help files", 0, "help"},
    {itDelphiDemo, "Delphi demo projects", 0, "delphidemos"},
    {itCBuilderDemo, "C++Builder demo projects", 0, "cbuilderdemos"},
};

namespace ide_detail {
constexpr int IdeItemCount() {
  int n = 0;
  for (const TIdeDescriptor& ide : IdeDescriptors) n += ide.ItemBit != 0;
  return n;
}
}  // namespace ide_detail

constexpr int InstallItemCount =
    ide_detail::IdeItemCount() + static_cast<int>(sizeof ExtraInstallItems / sizeof ExtraInstallItems[0]);

namespace ide_detail {
// The items in the order of their bits: the IDEs' items, then the extras.
constexpr std::array<TInstallItem, InstallItemCount> InstallItems() {
  std::array<TInstallItem, InstallItemCount> items{};
  std::size_t n = 0;
  for (int32_t bit = 1; n < items.size() && bit != 0; bit <<= 1) {
    for (const TIdeDescriptor& ide : IdeDescriptors)
      if (ide.ItemBit == bit) items[n++] = {ide.ItemBit, ide.Caption, ide.ProductBit, ide.SwitchName};
    for (const TInstallItem& extra : ExtraInstallItems)
      if (extra.ItemBit == bit) items[n++] = extra;
  }
  return items;
}
constexpr bool ItemBitsInOrder() {
  const std::array<TInstallItem, InstallItemCount> items = InstallItems();
  for (int i = 0; i < InstallItemCount; ++i)
    if (items[static_cast<std::size_t>(i)].ItemBit != 1 << i) return false;
  return true;
}
}  // namespace ide_detail
static_assert(ide_detail::ItemBitsInOrder(), "the item bits are 1 << position in the list, each once");

namespace ide_detail {
constexpr bool SameName(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}
// /ITEMS= compares the lower-cased name the user typed with the item's name.
constexpr bool ItemNamesUsable() {
  const std::array<TInstallItem, InstallItemCount> items = InstallItems();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].Caption || !items[i].Name || !*items[i].Name) return false;
    for (const char* c = items[i].Name; *c; ++c)
      if (*c >= 'A' && *c <= 'Z') return false;
    for (std::size_t j = 0; j < i; ++j)
      if (SameName(items[i].Name, items[j].Name)) return false;
  }
  return true;
}
}  // namespace ide_detail
static_assert(ide_detail::ItemNamesUsable(), "every item has a caption and its own lower-case /ITEMS= name");

// The selection page's list, in the order of the item bits.
inline constexpr std::array<TInstallItem, InstallItemCount> InstallItemTable = ide_detail::InstallItems();

// Whether an install item can be chosen: not when its IDE is not installed
// on the machine; the extras always can.
bool CanBeChosen(const TInstallItem& item, const TMachineIdes& ides);
// What a new installation proposes, from the product record of the
// previous one and the machine's IDEs.
struct TSelectionProposal {
  int32_t PreviousProducts = 0;  // the record's "InstallVersions"; 0 when there is none
  int32_t ProposedProducts = 0;  // the installed rows, of the last choice when there was one
  std::array<bool, InstallItemCount> Checked{};  // each item's proposed check state, in table order
};
// Reads the product record: a first installation proposes every installed
// IDE and the extras, a repeated one what was chosen last time, as far as
// it is still installed.
TSelectionProposal ApplyPreviousSelection(const TMachineIdes& ides);
// The choice's two masks of the ten check states of the selection page, in
// table order.
void CollectSelection(const bool checked[InstallItemCount], TChoice& choice);
// Writes the six values of the product record of the choice; false at the
// first failure.
bool WriteProductRecord(const TChoice& choice);
