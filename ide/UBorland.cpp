#include "ide/UBorland.h"

#include <windows.h>

#include <array>

#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UConst.h"

namespace {

// The catalogue rows, their fixed fields taken from the descriptors.
std::array<TBorlandProduct, BorlandProductCount> MakeRows() {
  std::array<TBorlandProduct, BorlandProductCount> rows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TIdeDescriptor& ide = IdeDescriptors[i];
    rows[i] = {ide.Name, ide.ProductBit, {}, false, ide.RegKey,
               {ide.HelpFiles[0], ide.HelpFiles[1], ide.HelpFiles[2]}, &ide};
  }
  return rows;
}

std::array<TBorlandProduct, BorlandProductCount> Rows = MakeRows();

// Today's date in the user's short date format.
std::string Today() {
  char buf[128] = "";
  int n = GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, buf, sizeof buf);
  return n > 0 ? std::string(buf) : std::string();
}

}  // namespace

std::string TBorlandProduct::HelpFile(int32_t slot) const {
  if (slot < 1 || slot > 3) return std::string();
  return HelpFiles[slot - 1];
}

std::string TBorlandProduct::KnownPackagesKey() const { return std::string(RegKey) + KnownPackagesSubKey; }
std::string TBorlandProduct::LibraryKey() const { return std::string(RegKey) + LibrarySubKey; }
const char* TBorlandProduct::SearchPathValue() const { return Ide->SearchPathValue; }

std::string PackageSearchFolder(const std::string& package) {
  std::string folder = FolderOf(package);
  return folder.empty() ? package : folder;
}

TBorlandProduct& BorlandProduct(int index) { return Rows.at(static_cast<std::size_t>(index - 1)); }

TBorlandProduct* CurrentRow(const TRunContext& context) {
  return IsProductIndex(context.CurrentProduct) ? &BorlandProduct(context.CurrentProduct) : nullptr;
}

std::string GetBaseFolder(const TRunContext& context, int32_t selector) {
  switch (selector) {
    case bfRootPath: return context.RootPath;
    case bfProductRoot:
    case bfProductHelp: {
      const TBorlandProduct* row = CurrentRow(context);
      if (!row) return std::string();
      return selector == bfProductRoot ? row->RootFolder : row->RootFolder + "\\Help\\";
    }
    default: return FixedFolder(selector);
  }
}

bool IsDelphiRow(int index) { return IsProductIndex(index) && IdeDescriptor(index).Tool == toolCompiler; }

const char* SearchPathValueName(int index) {
  return IsProductIndex(index) ? IdeDescriptor(index).SearchPathValue : "Search Path";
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

TSelectionProposal ApplyPreviousSelection() {
  DWORD versions = 0, items = 0;
  ReadRegDword(HKEY_LOCAL_MACHINE, ProductRegKey, "InstallVersions", versions);
  ReadRegDword(HKEY_LOCAL_MACHINE, ProductRegKey, "InstallItems", items);
  DetectProducts();

  TSelectionProposal proposal;
  proposal.PreviousProducts = static_cast<int32_t>(versions);
  for (const TBorlandProduct& row : Rows)
    if (row.Installed && (versions == 0 || (row.ProductBit & versions) != 0)) proposal.ProposedProducts |= row.ProductBit;

  for (std::size_t i = 0; i < InstallItemTable.size(); ++i) {
    const TInstallItem& item = InstallItemTable[i];
    const TBorlandProduct* ide = FindProductByBit(item.ProductBit);
    if (items > 0)  // only the items chosen last time, as far as they can be chosen
      proposal.Checked[i] = (item.ItemBit & items) != 0 && (!ide || ide->Installed);
    else
      proposal.Checked[i] = !ide || (ide->ProductBit & proposal.ProposedProducts) != 0;
  }
  return proposal;
}

void CollectSelection(const bool checked[InstallItemCount], TChoice& choice) {
  choice.SelectedItems = 0;
  choice.SelectedProducts = 0;
  for (int i = 0; i < InstallItemCount; ++i) {
    if (!checked[i]) continue;
    choice.SelectedItems += InstallItemTable[i].ItemBit;
    choice.SelectedProducts += InstallItemTable[i].ProductBit;
  }
}

bool WriteProductRecord(const TChoice& choice) {
  HKEY root = HKEY_LOCAL_MACHINE;
  return WriteRegDword(root, ProductRegKey, "InstallVersions", static_cast<DWORD>(choice.SelectedProducts)) &&
         WriteRegDword(root, ProductRegKey, "InstallItems", static_cast<DWORD>(choice.SelectedItems)) &&
         WriteRegString(root, ProductRegKey, "RootDir", choice.RootPath) &&
         WriteRegString(root, ProductRegKey, "Version", ProductVersion) &&
         WriteRegString(root, ProductRegKey, "Type", EditionLabel) &&
         WriteRegString(root, ProductRegKey, "InstallDate", Today());
}
