#include "ide/UBorland.h"

#include <windows.h>

#include <array>

#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UConst.h"

namespace {

// Today's date in the user's short date format.
std::string Today() {
  char buf[128] = "";
  int n = GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, buf, sizeof buf);
  // The count returned includes the terminating zero, so the string is built from the buffer alone
  // and not from n characters.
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

TMachineIdes::TMachineIdes() {
  // The fixed fields come from the descriptors.
  for (std::size_t i = 0; i < Rows.size(); ++i) {
    const TIdeDescriptor& ide = IdeDescriptors[i];
    Rows[i] = {ide.Name, ide.ProductBit, {}, false, ide.RegKey, {ide.HelpFiles[0], ide.HelpFiles[1], ide.HelpFiles[2]},
               &ide};
  }
}

const TBorlandProduct* TMachineIdes::FindByBit(int32_t bit) const {
  for (const TBorlandProduct& row : Rows)
    if (row.ProductBit == bit) return &row;
  return nullptr;
}

bool IsDelphiRow(int index) { return IsProductIndex(index) && IdeDescriptor(index).Tool == toolCompiler; }

const char* SearchPathValueName(int index) {
  return IsProductIndex(index) ? IdeDescriptor(index).SearchPathValue : "Search Path";
}

TMachineIdes DetectProducts() {
  TMachineIdes ides;
  for (int32_t i = 1; i <= BorlandProductCount; ++i) {
    TBorlandProduct& row = ides.Row(i);
    row.Installed = ReadRegString(HKEY_LOCAL_MACHINE, row.RegKey, "RootDir", row.RootFolder);
  }
  return ides;
}

bool CanBeChosen(const TInstallItem& item, const TMachineIdes& ides) {
  const TBorlandProduct* ide = ides.FindByBit(item.ProductBit);
  return !ide || ide->Installed;
}

TSelectionProposal ApplyPreviousSelection(const TMachineIdes& ides) {
  DWORD versions = 0, items = 0;
  ReadRegDword(HKEY_LOCAL_MACHINE, ProductRegKey, "InstallVersions", versions);
  ReadRegDword(HKEY_LOCAL_MACHINE, ProductRegKey, "InstallItems", items);

  TSelectionProposal proposal;
  proposal.PreviousProducts = static_cast<int32_t>(versions);
  for (const TBorlandProduct& row : ides)
    if (row.Installed && (versions == 0 || (row.ProductBit & versions) != 0)) proposal.ProposedProducts |= row.ProductBit;

  for (std::size_t i = 0; i < InstallItemTable.size(); ++i) {
    const TInstallItem& item = InstallItemTable[i];
    const TBorlandProduct* ide = ides.FindByBit(item.ProductBit);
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
