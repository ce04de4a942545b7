#include "tests/support/ZThreeIdes.h"

#include <vector>

namespace ztest {

void TThreeIdeTest::SetUp() {
  RemoveInstallationTraces();
  if (!TestFolder.empty()) {
    RemoveTree(TestFolder);
    MakeDirs(TestFolder);
  }
  ASSERT_TRUE(Another.Ok());
  D5 = std::make_unique<TStandinIde>("Delphi5", D5Options);
  D6 = std::make_unique<TStandinIde>("Delphi6", D6Options);
  B6 = std::make_unique<TStandinIde>("CBuilder6", B6Options);
  ASSERT_TRUE(D5->Ok() && D6->Ok() && B6->Ok());
}

// Runs even when an ASSERT cut SetUp short, and resetting an IDE that was never made does nothing.
void TThreeIdeTest::TearDown() {
  D5.reset();
  D6.reset();
  B6.reset();
  RemoveInstallationTraces();
  if (!TestFolder.empty()) RemoveTree(TestFolder);
}

void TThreeIdeTest::InstallAsProposed(const std::string& folder) {
  const TWizardInstallation wizard = InstallThroughWizard(folder);
  // A failed ASSERT leaves only this function; the calling test goes on.
  ASSERT_EQ(wizard.Failed, "");
  EXPECT_EQ(wizard.Proposal.Items, AllChoosable) << "list position i is the item of bit i";
  EXPECT_EQ(wizard.Run.Errors, std::vector<std::string>{});
  EXPECT_EQ(wizard.ExitCode, 0);
}

TSnapshot TThreeIdeTest::Watched(const std::string& folder) const {
  return InstallationWatch({D5->Root(), D6->Root(), B6->Root(), folder});
}

std::string TThreeIdeTest::LeftInIdes() const {
  return "- " + B6->HelpFile("bcb6.gid") + "\n" +
         "- " + D5->HelpFile("delphi5.gid") + "\n" +
         "- " + D6->HelpFile("delphi6.gid") + "\n";
}

}  // namespace ztest
