// The catalogue of the supported Borland IDEs, the install items that the
// selection page offers, the two selection masks, and the product record in
// which the setup program remembers the last installation.
#pragma once

#include <cstdint>
#include <string>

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

struct TBorlandProduct {
  const char* Name;        // catalogue id, e.g. "Delphi5"; written to install.log
  int32_t ProductBit;      // a TProductBit
  std::string RootFolder;  // run time: the RootDir value; empty when not found
  bool Installed;          // run time: the RootDir value could be read
  bool Preselected;        // run time: installed and proposed for this installation
  const char* RegKey;      // the same path under HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER
  const char* HelpFiles[3];  // slots 1..3 in the IDE's Help folder; "" names no file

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

// The folder that registering a package adds to the IDE's search path and
// its removal takes out again: the package's path without its file name, or
// the whole path when it names no folder.
std::string PackageSearchFolder(const std::string& package);

constexpr int BorlandProductCount = 8;

// Row 1..8 of the catalogue. Index 7 is Delphi 6, after the C++Builder rows.
TBorlandProduct& BorlandProduct(int index);
// The row CurrentProduct names, or null unless it is 1..8.
TBorlandProduct* CurrentRow();

// The folder of a base-folder selector (bfWindows .. bfSystem): the IDE
// folders are the current row's. Empty for an unknown selector, and for
// bfProductRoot / bfProductHelp unless CurrentProduct is 1..8.
std::string GetBaseFolder(int32_t selector);

// Delphi rows (1, 2, 3, 7) build with the command-line compiler, the others
// with make.
bool IsDelphiRow(int index);

// The catalogue's two subkeys of RegKey, both under HKEY_CURRENT_USER.
inline constexpr char KnownPackagesSubKey[] = "\\Known Packages";
inline constexpr char LibrarySubKey[] = "\\Library";
// The library search path's value name of row index (SearchPathValue):
// "SearchPath" for Delphi 3, "Search Path" for all others.
const char* SearchPathValueName(int index);

struct TInstallItem {
  int32_t ItemBit;     // bit in SelectedItems and in the InstallItems value
  const char* Caption;
  bool Checked;
  int32_t ProductBit;  // the IDE the item depends on, 0 for the extras
};

constexpr int InstallItemCount = 10;
extern TInstallItem InstallItemTable[InstallItemCount];

// The user's choice: ORs of the checked items' ItemBit and ProductBit.
extern int32_t SelectedItems;
extern int32_t SelectedProducts;

// Fills RootFolder and Installed of every row from the RootDir values.
void DetectProducts();
// The first row whose ProductBit equals bit; null if none (also for 0).
TBorlandProduct* FindProductByBit(int32_t bit);
// Whether an install item can be chosen: not when its IDE is not installed;
// the extras always can.
bool CanBeChosen(const TInstallItem& item);
// Proposes the check states from the product record; returns the
// InstallVersions value read (0 when none).
int32_t ApplyPreviousSelection();
// Takes the ten check states of the selection page, in table order.
void CollectSelection(const bool checked[InstallItemCount]);
// Writes the six values of the product record; false at the first failure.
bool WriteProductRecord();
