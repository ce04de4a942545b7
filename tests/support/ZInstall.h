// Whole installations without user interface, and snapshots of what an
// installation touches, for tests that install, remove and compare.
//
// A test program that installs must carry the setup program's payload: the
// runner extracts it from the running module (zorv_carry_payload in
// tests/CMakeLists.txt).
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/UTypes.h"
#include "tests/support/ZTest.h"
#include "tests/support/ZWizardDriver.h"

namespace ztest {

// Runs the shipped install script as the wizard does after its selection
// and folder pages: the previous choice and the IDEs are read
// (ApplyPreviousSelection), the items given as ItemBit values are chosen
// (CollectSelection) for the folder rootPath, and every item is run in order.
// Returns the failing items: index -> code.
std::map<int, int32_t> RunInstallation(const std::string& rootPath, int32_t selectedItems,
                                       bool copyOnly = false);
// The choice that RunInstallation carries out, as the wizard's pages would
// leave it, with what they proposed.
TChoice ChoiceOf(const std::string& rootPath, int32_t selectedItems);

// The indices of the shipped script's items that a selection lets run (item
// and product masks), as ForEachSelectedItem walks them.
std::vector<int> RunningItems(int32_t items, int32_t products);

// The Add/Remove Programs entry, the product record and the Windows help
// values of the product, removed (a test's clean start and end).
void RemoveProductRegistration();
// The product's registration removed, and the runtime packages that
// installations copy into the system folder (each IDE's, with a staging
// file beside it) deleted: the clean start and end of a test that installs.
void RemoveInstallationTraces();
// The runtime packages in the system folder (with their staging files) and
// their shared-file counts.
void RemoveRuntimePackages();

// Another program in Add/Remove Programs and in the Windows help
// registration, as on any Windows PC, for the life of the object: a removal
// must leave both lists as they were.
class TAnotherProgram {
public:
  TAnotherProgram();
  ~TAnotherProgram();
  TAnotherProgram(const TAnotherProgram&) = delete;
  TAnotherProgram& operator=(const TAnotherProgram&) = delete;
  bool Ok() const { return Registered; }

private:
  bool Registered = false;
};

// Everything below some registry keys and folders: each value as
// "ROOT\key\\name" -> type and data, each file as its path -> contents,
// each folder as its path -> "<folder>".
class TSnapshot {
public:
  TSnapshot& Key(HKEY root, const std::string& key);
  TSnapshot& Folder(const std::string& folder);
  // Takes the snapshot now.
  TSnapshot Take() const;
  // The entries that differ, one a line ("+ ", "- " or "~ " and the name),
  // empty when both are alike.
  static std::string Diff(const TSnapshot& before, const TSnapshot& after);
  // The entries in which after differs from before and from normal too
  // (what an uninterrupted removal left), in Diff's form: after the removal
  // of an interrupted installation, each entry may be either.
  static std::string DiffBeyond(const TSnapshot& before, const TSnapshot& normal, const TSnapshot& after);
  // The snapshot without a folder and everything below it.
  TSnapshot Without(const std::string& folder) const;
  const std::map<std::string, std::string>& Entries() const { return Items; }

private:
  std::vector<std::pair<HKEY, std::string>> Keys;
  std::vector<std::string> Folders;
  std::map<std::string, std::string> Items;
};

// What an installation touches in the registry (the IDEs' keys, the product
// record, the Add/Remove Programs entries, the Windows help registration)
// and in the given folders: the snapshot that its removal must give back.
TSnapshot InstallationWatch(const std::vector<std::string>& folders);

// pkgsetup.exe started with arguments, and its wizard's window found; false
// (the failure reported) when either did not come.
bool StartWizard(TProcess& setup, TWizardDriver& wizard, const std::string& arguments = std::string());

// An installation through the wizard as a user makes it: pkgsetup.exe
// started, its pages walked with every proposal taken (the folder typed
// unless empty), Start, the run watched to the finish page, Finish.
struct TWizardInstallation {
  std::string Failed;        // the step that did not go so; empty when every one did
  TWizardProposal Proposal;  // what the selection and folder pages proposed
  TWizardRun Run;            // what the run showed
  int ExitCode = -2;         // pkgsetup.exe's; -2 when it did not end
};
TWizardInstallation InstallThroughWizard(const std::string& folder = std::string());

// How RemoveWhatIsLeft removed what an installation left.
struct TLeftRemoval {
  enum TWay { rwNothing, rwEntry, rwBuild };
  TWay Way = rwNothing;  // no log; the entry's command; the build's unqnw.exe
  std::string Box;       // the uninstaller's error box instead of its dialog
  int Exit = 0;          // the uninstaller's exit code; -2 when it did not end
  std::string Left;      // what its dialog said it left, when it left anything
};

// Removes what an installation into folder left, as a user would: through
// the Add/Remove Programs entry's command when the entry is there (the
// uninstaller in folder), else with the build's unqnw.exe on
// folder\uninst.log when that exists, nothing otherwise. The uninstaller's
// dialog is started; an error box shown instead is read and answered.
TLeftRemoval RemoveWhatIsLeft(const std::string& folder);

}  // namespace ztest
