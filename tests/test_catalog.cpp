// The IDE catalogue, the selection and the product record, against Wine's
// real registry. Each test starts from a machine without any IDE and without
// a product record, and leaves it so.
#include <gtest/gtest.h>

#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "tests/support/ZTest.h"

using namespace ztest;

namespace {

class Catalogue : public testing::Test {
protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }

  static void Clean() {
    for (int i = 1; i <= BorlandProductCount; ++i) {
      DeleteKeyTree(HKEY_LOCAL_MACHINE, BorlandProduct(i).RegKey);
      BorlandProduct(i).Preselected = false;
    }
    DeleteKeyTree(HKEY_LOCAL_MACHINE, ProductRegKey);
    for (TInstallItem& item : InstallItemTable) item.Checked = false;
    SelectedItems = SelectedProducts = 0;
  }

  // An IDE as its own setup leaves it: the RootDir value of its key.
  static void Install(int row, DWORD type = REG_SZ) {
    std::string folder = std::string("C:\\Program Files\\Borland\\") + BorlandProduct(row).Name;
    SetRegValue(HKEY_LOCAL_MACHINE, BorlandProduct(row).RegKey, "RootDir", type, folder + '\0');
  }

  static void Record(DWORD versions, DWORD items) {
    ASSERT_TRUE(WriteRegDword(HKEY_LOCAL_MACHINE, ProductRegKey, "InstallVersions", versions));
    ASSERT_TRUE(WriteRegDword(HKEY_LOCAL_MACHINE, ProductRegKey, "InstallItems", items));
  }

  // The check states of the ten items as a mask of their ItemBit values.
  static int32_t CheckedItems() {
    int32_t mask = 0;
    for (const TInstallItem& item : InstallItemTable)
      if (item.Checked) mask |= item.ItemBit;
    return mask;
  }

  static int32_t PreselectedRows() {
    int32_t mask = 0;
    for (int i = 1; i <= BorlandProductCount; ++i)
      if (BorlandProduct(i).Preselected) mask |= BorlandProduct(i).ProductBit;
    return mask;
  }
};

}  // namespace

TEST_F(Catalogue, HasTheEightRowsAndTenItems) {
  // Delphi 6 is row 7, after the C++Builder rows.
  EXPECT_STREQ(BorlandProduct(7).Name, "Delphi6");
  EXPECT_STREQ(BorlandProduct(7).RegKey, "Software\\Borland\\Delphi\\6.0");
  for (int i = 1; i <= BorlandProductCount; ++i) EXPECT_EQ(BorlandProduct(i).ProductBit, 1 << (i - 1)) << i;
  EXPECT_EQ(BorlandProduct(2).HelpFile(3), "delphi4.ohl");
  EXPECT_EQ(BorlandProduct(1).HelpFile(2), "");  // an empty slot
  EXPECT_EQ(BorlandProduct(1).HelpFile(0), "");
  EXPECT_EQ(BorlandProduct(1).HelpFile(4), "");
  EXPECT_STREQ(SearchPathValueName(1), "SearchPath");
  EXPECT_STREQ(SearchPathValueName(3), "Search Path");
  EXPECT_EQ(FindProductByBit(0x40), &BorlandProduct(7));
  EXPECT_EQ(FindProductByBit(0), nullptr);
  EXPECT_EQ(FindProductByBit(0x100), nullptr);
}

TEST_F(Catalogue, FirstInstallationWithoutAnyIde) {
  EXPECT_EQ(ApplyPreviousSelection(), 0);
  for (int i = 1; i <= BorlandProductCount; ++i) {
    EXPECT_FALSE(BorlandProduct(i).Installed) << i;
    EXPECT_EQ(BorlandProduct(i).RootFolder, "") << i;
  }
  // Only the three extras are proposed.
  EXPECT_EQ(CheckedItems(), 0x380);
  bool checked[InstallItemCount] = {};
  CollectSelection(checked);
  EXPECT_EQ(SelectedProducts, 0);
  EXPECT_EQ(SelectedItems, 0);
}

TEST_F(Catalogue, OnlyCBuilder3IsNeverOffered) {
  Install(4);
  ApplyPreviousSelection();
  EXPECT_TRUE(BorlandProduct(4).Installed);
  EXPECT_TRUE(BorlandProduct(4).Preselected);
  EXPECT_EQ(BorlandProduct(4).RootFolder, "C:\\Program Files\\Borland\\CBuilder3");
  EXPECT_EQ(CheckedItems(), 0x380);  // no item depends on it
}

TEST_F(Catalogue, FirstInstallationProposesEveryInstalledIde) {
  Install(3);
  Install(7);
  Install(8);
  EXPECT_EQ(ApplyPreviousSelection(), 0);
  EXPECT_EQ(PreselectedRows(), 0x04 | 0x40 | 0x80);
  EXPECT_EQ(CheckedItems(), 0x004 | 0x008 | 0x040 | 0x380);
}

TEST_F(Catalogue, RepeatedInstallationProposesTheLastChoice) {
  Install(3);
  Install(7);
  Record(0x04, 0x084);
  EXPECT_EQ(ApplyPreviousSelection(), 0x04);
  EXPECT_TRUE(BorlandProduct(3).Preselected);
  EXPECT_FALSE(BorlandProduct(7).Preselected);  // installed, but not chosen last time
  EXPECT_EQ(CheckedItems(), 0x004 | 0x080);
}

TEST_F(Catalogue, AnIdeRemovedSinceTheLastInstallationIsNotChecked) {
  Install(3);
  Record(0x04 | 0x40, 0x004 | 0x008 | 0x100);
  ApplyPreviousSelection();
  EXPECT_EQ(CheckedItems(), 0x004 | 0x100);
}

TEST_F(Catalogue, AnExpandStringRootDirIsNoInstallation) {
  Install(3, REG_EXPAND_SZ);
  ApplyPreviousSelection();
  EXPECT_FALSE(BorlandProduct(3).Installed);
  EXPECT_EQ(CheckedItems(), 0x380);
}

TEST_F(Catalogue, CollectSelectionAddsBothBitsOfEachCheckedItem) {
  bool onlyDelphi6[InstallItemCount] = {false, false, false, true};
  CollectSelection(onlyDelphi6);
  EXPECT_EQ(SelectedItems, 0x008);
  EXPECT_EQ(SelectedProducts, 0x40);
  EXPECT_TRUE(InstallItemTable[3].Checked);

  bool all[InstallItemCount];
  for (bool& b : all) b = true;
  CollectSelection(all);
  EXPECT_EQ(SelectedItems, 0x3FF);
  EXPECT_EQ(SelectedProducts, 0x01 | 0x02 | 0x04 | 0x10 | 0x20 | 0x40 | 0x80);
}

TEST_F(Catalogue, WriteProductRecordWritesTheSixValues) {
  bool choice[InstallItemCount] = {false, false, true, false, false, false, true, true};
  CollectSelection(choice);
  RootPath = "C:\\Program Files\\Zorvane";
  ASSERT_TRUE(WriteProductRecord());

  DWORD v = 0;
  ASSERT_TRUE(ReadRegDword(HKEY_LOCAL_MACHINE, ProductRegKey, "InstallVersions", v));
  EXPECT_EQ(v, 0x84u);
  ASSERT_TRUE(ReadRegDword(HKEY_LOCAL_MACHINE, ProductRegKey, "InstallItems", v));
  EXPECT_EQ(v, 0xC4u);
  std::string text;
  ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, ProductRegKey, "RootDir", text));
  EXPECT_EQ(text, "C:\\Program Files\\Zorvane");
  ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, ProductRegKey, "Version", text));
  EXPECT_EQ(text, "1.19");
  ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, ProductRegKey, "Type", text));
  EXPECT_EQ(text, EditionLabel);
  ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, ProductRegKey, "InstallDate", text));
  char today[128];
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, today, sizeof today);
  EXPECT_EQ(text, today);
  RootPath.clear();
}
