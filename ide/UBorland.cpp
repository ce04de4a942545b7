#include "ide/UBorland.h"

#include <windows.h>

#include <array>

#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UConst.h"

namespace {

std::array<TBorlandProduct, BorlandProductCount> Rows = {{
    // Name, ProductBit, RootFolder, Installed, Preselected, RegKey, HelpFiles 1..3
    {"Delphi3", pbDelphi3, {}, false, false, "Software\\Borland\\Delphi\\3.0", {"delphi3.cfg", "", ""}},
    {"Delphi4", pbDelphi4, {}, false, false, "Software\\Borland\\Delphi\\4.0", {"delphi4.cfg", "delphi4.ohi", "delphi4.ohl"}},
    {"Delphi5", pbDelphi5, {}, false, false, "Software\\Borland\\Delphi\\5.0", {"delphi5.ohi", "delphi5.ohl", ""}},
    {"CBuilder3", pbCBuilder3, {}, false, false, "Software\\Borland\\C++Builder\\3.0", {"", "", ""}},
    {"CBuilder4", pbCBuilder4, {}, false, false, "Software\\Borland\\C++Builder\\4.0", {"bcb4.cfg", "bcb4.ohi", "bcb4.ohl"}},
    {"CBuilder5", pbCBuilder5, {}, false, false, "Software\\Borland\\C++Builder\\5.0", {"bcb5.ohi", "bcb5.ohl", ""}},
    {"Delphi6", pbDelphi6, {}, false, false, "Software\\Borland\\Delphi\\6.0", {"delphi6.ohi", "delphi6.ohl", "delphi6.als"}},
    {"CBuilder6", pbCBuilder6, {}, false, false, "Software\\Borland\\C++Builder\\6.0", {"bcb6.ohi", "bcb6.ohl", "bcb6.als"}},
}};

// Today's date in the user's short date format.
std::string Today() {
  char buf[128] = "";
  int n = GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, buf, sizeof buf);
  return n > 0 ? std::string(buf) : std::string();
}

}  // namespace

TInstallItem InstallItemTable[InstallItemCount] = {
    {itDelphi3, "Delphi 3", false, pbDelphi3},
    {itDelphi4, "Delphi 4", false, pbDelphi4},
    {itDelphi5, "Delphi 5", false, pbDelphi5},
    {itDelphi6, "Delphi 6", false, pbDelphi6},
    {itCBuilder4, "C++Builder 4", false, pbCBuilder4},
    {itCBuilder5, "C++Builder 5", false, pbCBuilder5},
    {itCBuilder6, "C++Builder 6", false, pbCBuilder6},
    {itHelp, "Context help files", false, 0},
    {itDelphiDemo, "Delphi demo projects", false, 0},
    {itCBuilderDemo, "C++Builder demo projects", false, 0},
};

int32_t SelectedItems = 0;
int32_t SelectedProducts = 0;

std::string TBorlandProduct::HelpFile(int32_t slot) const {
  if (slot < 1 || slot > 3) return std::string();
  return HelpFiles[slot - 1];
}

std::string TBorlandProduct::KnownPackagesKey() const { return std::string(RegKey) + KnownPackagesSubKey; }
std::string TBorlandProduct::LibraryKey() const { return std::string(RegKey) + LibrarySubKey; }
const char* TBorlandProduct::SearchPathValue() const { return ProductBit == pbDelphi3 ? "SearchPath" : "Search Path"; }

std::string PackageSearchFolder(const std::string& package) {
  std::string folder = FolderOf(package);
  return folder.empty() ? package : folder;
}

TBorlandProduct& BorlandProduct(int index) { return Rows.at(static_cast<std::size_t>(index - 1)); }

TBorlandProduct* CurrentRow() {
  return IsProductIndex(CurrentProduct) ? &BorlandProduct(CurrentProduct) : nullptr;
}

std::string GetBaseFolder(int32_t selector) {
  char buf[MAX_PATH + 1] = "";
  UINT n = 0;
  switch (selector) {
    case bfWindows: n = GetWindowsDirectoryA(buf, MAX_PATH); break;
    case bfSystem: n = GetSystemDirectoryA(buf, MAX_PATH); break;
    case bfTemp: n = GetTempPathA(MAX_PATH, buf); break;
    case bfRootPath: return RootPath;
    case bfProductRoot:
    case bfProductHelp: {
      const TBorlandProduct* row = CurrentRow();
      if (!row) return std::string();
      return selector == bfProductRoot ? row->RootFolder : row->RootFolder + "\\Help\\";
    }
    default: return std::string();
  }
  return n > 0 && n < MAX_PATH ? std::string(buf, n) : std::string();
}

bool IsDelphiRow(int index) {
  return index == prDelphi3 || index == prDelphi4 || index == prDelphi5 || index == prDelphi6;
}

const char* SearchPathValueName(int index) {
  return IsProductIndex(index) ? BorlandProduct(index).SearchPathValue() : "Search Path";
}

void DetectProducts() {
  for (TBorlandProduct& row : Rows)
    row.Installed = ReadRegString(HKEY_LOCAL_MACHINE, row.RegKey, "RootDir", row.RootFolder);
}

TBorlandProduct* FindProductByBit(int32_t bit) {
  for (TBorlandProduct& row : Rows)
    if (row.ProductBit == bit) return &row;
  return nullptr;
}

bool CanBeChosen(const TInstallItem& item) {
  const TBorlandProduct* ide = FindProductByBit(item.ProductBit);
  return !ide || ide->Installed;
}

int32_t ApplyPreviousSelection() {
  DWORD versions = 0, items = 0;
  ReadRegDword(HKEY_LOCAL_MACHINE, ProductRegKey, "InstallVersions", versions);
  ReadRegDword(HKEY_LOCAL_MACHINE, ProductRegKey, "InstallItems", items);
  DetectProducts();

  for (TBorlandProduct& row : Rows)
    row.Preselected = row.Installed && (versions == 0 || (row.ProductBit & versions) != 0);

  for (TInstallItem& item : InstallItemTable) {
    const TBorlandProduct* ide = FindProductByBit(item.ProductBit);
    if (items > 0) {
      // Only the items chosen last time are changed; the others keep their state.
      if (item.ItemBit & items) item.Checked = !ide || ide->Installed;
    } else {
      item.Checked = !ide || ide->Preselected;
    }
  }
  return static_cast<int32_t>(versions);
}

void CollectSelection(const bool checked[InstallItemCount]) {
  SelectedItems = 0;
  SelectedProducts = 0;
  for (int i = 0; i < InstallItemCount; ++i) {
    TInstallItem& item = InstallItemTable[i];
    item.Checked = checked[i];
    if (!item.Checked) continue;
    SelectedItems += item.ItemBit;
    SelectedProducts += item.ProductBit;
  }
}

bool WriteProductRecord() {
  HKEY root = HKEY_LOCAL_MACHINE;
  return WriteRegDword(root, ProductRegKey, "InstallVersions", static_cast<DWORD>(SelectedProducts)) &&
         WriteRegDword(root, ProductRegKey, "InstallItems", static_cast<DWORD>(SelectedItems)) &&
         WriteRegString(root, ProductRegKey, "RootDir", RootPath) &&
         WriteRegString(root, ProductRegKey, "Version", ProductVersion) &&
         WriteRegString(root, ProductRegKey, "Type", EditionLabel) &&
         WriteRegString(root, ProductRegKey, "InstallDate", Today());
}
