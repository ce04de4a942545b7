// The IDE catalogue, the selection and the product record, against Wine's
// real registry. Each test starts from a machine without any IDE and without
// a product record, and leaves it so.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "tests/support/ZTest.h"

using namespace ztest;

namespace {

class Catalogue : public testing::Test {
protected:
  TChoice Choice;
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }

  static void Clean() {
    for (const TIdeDescriptor& ide : IdeDescriptors) DeleteKeyTree(HKEY_LOCAL_MACHINE, ide.RegKey);
    DeleteKeyTree(HKEY_LOCAL_MACHINE, ProductRegKey);
  }

  // An IDE as its own setup leaves it: the RootDir value of its key.
  static void Install(int row, DWORD type = REG_SZ) {
    std::string folder = std::string("C:\\Program Files\\Borland\\") + IdeDescriptor(row).Name;
    SetRegValue(HKEY_LOCAL_MACHINE, IdeDescriptor(row).RegKey, "RootDir", type, folder + '\0');
  }

  // A failed ASSERT leaves just this function, so a caller that must stop as well wraps the call
  // in ASSERT_NO_FATAL_FAILURE.
  static void Record(DWORD versions, DWORD items) {
    ASSERT_TRUE(WriteRegDword(HKEY_LOCAL_MACHINE, ProductRegKey, "InstallVersions", versions));
    ASSERT_TRUE(WriteRegDword(HKEY_LOCAL_MACHINE, ProductRegKey, "InstallItems", items));
  }

  // The proposed check states of the ten items as a mask of their ItemBit
  // values.
  static int32_t CheckedItems(const TSelectionProposal& proposal) {
    int32_t mask = 0;
    for (int i = 0; i < InstallItemCount; ++i)
      if (proposal.Checked[i]) mask |= InstallItemTable[i].ItemBit;
    return mask;
  }
};

}  // namespace

TEST_F(Catalogue, HasTheEightRowsAndTenItems) {
  // Delphi 6 is row 7, after the C++Builder rows.
  const TMachineIdes rows;
  EXPECT_STREQ(rows.Row(7).Name, "Delphi6");
  EXPECT_STREQ(rows.Row(7).RegKey, "Software\\Borland\\Delphi\\6.0");
  for (int i = 1; i <= BorlandProductCount; ++i) EXPECT_EQ(rows.Row(i).ProductBit, 1 << (i - 1)) << i;
  EXPECT_EQ(rows.Row(2).HelpFile(3), "delphi4.ohl");
  EXPECT_EQ(rows.Row(1).HelpFile(2), "");  // an empty slot
  EXPECT_EQ(rows.Row(1).HelpFile(0), "");
  EXPECT_EQ(rows.Row(1).HelpFile(4), "");
  EXPECT_STREQ(SearchPathValueName(1), "SearchPath");
  EXPECT_STREQ(SearchPathValueName(3), "Search Path");
  EXPECT_EQ(rows.FindByBit(0x40), &rows.Row(7));
  EXPECT_EQ(rows.FindByBit(0), nullptr);
  EXPECT_EQ(rows.FindByBit(1 << BorlandProductCount), nullptr);  // past the last row
  EXPECT_THROW(rows.Row(0), std::out_of_range);
  EXPECT_THROW(rows.Row(BorlandProductCount + 1), std::out_of_range);
  for (const TBorlandProduct& row : rows) EXPECT_FALSE(row.Installed) << row.Name;
}

TEST_F(Catalogue, ProposesTheInstalledIdesOrTheLastChoice) {
  struct Case {
    const char* What;
    std::vector<int> Installed;      // rows with a RootDir value
    DWORD RootDirType;
    bool HasRecord;                  // a product record of a previous installation
    DWORD Versions, Items;           // its InstallVersions and InstallItems
    int32_t Preselected, Checked;    // product bits, item bits
  } cases[] = {
      {"first installation, no IDE: only the three extras", {}, REG_SZ, false, 0, 0, 0, 0x380},
      // C++Builder 3 is known and proposed, but no item depends on it.
      {"only C++Builder 3", {4}, REG_SZ, false, 0, 0, 0x08, 0x380},
      {"first installation: every installed IDE", {3, 7, 8}, REG_SZ, false, 0, 0, 0x04 | 0x40 | 0x80,
       0x004 | 0x008 | 0x040 | 0x380},
      // Delphi 6 is installed but was not chosen last time.
      {"repeated installation: the last choice", {3, 7}, REG_SZ, true, 0x04, 0x084, 0x04, 0x004 | 0x080},
      {"an IDE removed since the last installation", {3}, REG_SZ, true, 0x04 | 0x40, 0x004 | 0x008 | 0x100, 0x04,
       0x004 | 0x100},
      {"a RootDir stored as an expandable string is no installation", {3}, REG_EXPAND_SZ, false, 0, 0, 0, 0x380},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Clean();
    for (int row : c.Installed) Install(row, c.RootDirType);
    if (c.HasRecord) {
      ASSERT_NO_FATAL_FAILURE(Record(c.Versions, c.Items));
    }
    const TMachineIdes ides = DetectProducts();
    const TSelectionProposal proposal = ApplyPreviousSelection(ides);
    EXPECT_EQ(proposal.PreviousProducts, static_cast<int32_t>(c.Versions));
    for (int i = 1; i <= BorlandProductCount; ++i) {
      bool installed = c.RootDirType == REG_SZ &&
                       std::find(c.Installed.begin(), c.Installed.end(), i) != c.Installed.end();
      EXPECT_EQ(ides.Row(i).Installed, installed) << i;
      EXPECT_EQ(ides.Row(i).RootFolder,
                installed ? std::string("C:\\Program Files\\Borland\\") + ides.Row(i).Name : "")
          << i;
    }
    EXPECT_EQ(proposal.ProposedProducts, c.Preselected);
    EXPECT_EQ(CheckedItems(proposal), c.Checked);
  }
  // Nothing checked leaves nothing selected.
  bool none[InstallItemCount] = {};
  CollectSelection(none, Choice);
  EXPECT_EQ(Choice.SelectedProducts, 0);
  EXPECT_EQ(Choice.SelectedItems, 0);
}

TEST_F(Catalogue, CollectSelectionAddsBothBitsOfEachCheckedItem) {
  bool onlyDelphi6[InstallItemCount] = {false, false, false, true};
  CollectSelection(onlyDelphi6, Choice);
  EXPECT_EQ(Choice.SelectedItems, 0x008);
  EXPECT_EQ(Choice.SelectedProducts, 0x40);

  bool all[InstallItemCount];
  for (bool& b : all) b = true;
  CollectSelection(all, Choice);
  EXPECT_EQ(Choice.SelectedItems, (1 << InstallItemCount) - 1);
  int32_t offered = 0;  // the IDEs that have an item: not C++Builder 3
  for (const TIdeDescriptor& ide : IdeDescriptors)
    if (ide.ItemBit) offered |= ide.ProductBit;
  EXPECT_EQ(Choice.SelectedProducts, offered);
  EXPECT_EQ(offered & pbCBuilder3, 0);
}

TEST_F(Catalogue, WriteProductRecordWritesTheSixValues) {
  bool checked[InstallItemCount] = {false, false, true, false, false, false, true, true};
  CollectSelection(checked, Choice);
  Choice.RootPath = "C:\\Program Files\\Zorvane";
  ASSERT_TRUE(WriteProductRecord(Choice));

  DWORD v = 0;
  ASSERT_TRUE(ReadRegDword(HKEY_LOCAL_MACHINE, ProductRegKey, "InstallVersions", v));
  EXPECT_EQ(v, 0x84u);
  ASSERT_TRUE(ReadRegDword(HKEY_LOCAL_MACHINE, ProductRegKey, "InstallItems", v));
  EXPECT_EQ(v, 0xC4u);
  std::string text;
  ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, ProductRegKey, "RootDir", text));
  EXPECT_EQ(text, "C:\\Program Files\\Zorvane");
  ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, ProductRegKey, "Version", text));
  EXPECT_EQ(text, ZORV_VERSION_TEXT);
  ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, ProductRegKey, "Type", text));
  EXPECT_EQ(text, EditionLabel);
  ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, ProductRegKey, "InstallDate", text));
  char today[128];
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, today, sizeof today);
  EXPECT_EQ(text, today);
}
