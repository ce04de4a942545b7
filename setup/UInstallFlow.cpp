/*
 * Carries one installation from its parsed switches to an exit code. Propose turns the machine's
 * IDEs and the previous product record into check states, and Select turns check states into the
 * masks of FChoice, which the folder check, the running-IDE check and Run all read. Run executes
 * the script and leaves its results in FOutcome. After a successful run Runner stays alive, so
 * LogLine still works until EndRun, and WriteProductRecord completes the outcome that ExitCode
 * reduces to one number.
 */
#include "setup/UInstallFlow.h"

#include <algorithm>
#include <utility>

#include "common/UProfiles.h"
#include "common/UUtils.h"
#include "script/UDestination.h"
#include "script/UScript.h"
#include "script/UScriptRun.h"

int ExitCode(const TInstallOutcome& outcome) {
  if (outcome.CutShort || outcome.Running) return seCutShort;  // never the code of a run that went to its end
  if (outcome.Refused != 0) return outcome.Refused;
  if (outcome.Finished) {
    // Failures outrank a pending restart: a finished run with Failures 2 and RestartNeeded true
    // gives seItemsFailed, not 3010.
    if (outcome.Failures != 0 || !outcome.RecordWritten) return seItemsFailed;
    return outcome.RestartNeeded ? seRestartNeeded : seInstalled;
  }
  // Run does not clear these two flags when a later attempt succeeds, so they may be tested only
  // after Finished.
  if (outcome.PreviousNotRemoved) return sePreviousNotRemoved;
  return outcome.NoUndoLog ? seNoUndoLog : seCancelled;
}

namespace {

// The caller's report, with the run's failures counted into the outcome.
class TCountingReport : public TScriptReport {
public:
  // Keeps references only: the caller's report and the counter must outlive this object.
  TCountingReport(TScriptReport& shown, int& failures) : Shown(shown), Failures(failures) {}
  void NoUndoLog(TScript& runner, DWORD error) override { Shown.NoUndoLog(runner, error); }
  void Begin(int32_t count) override { Shown.Begin(count); }
  void Step(const std::string& caption) override { Shown.Step(caption); }
  void ItemFailed(TScript& runner, int32_t code) override {
    ++Failures;
    Shown.ItemFailed(runner, code);
  }
  void Advanced(int32_t step) override { Shown.Advanced(step); }

private:
  TScriptReport& Shown;
  int& Failures;
};

}  // namespace

TInstallFlow::TInstallFlow(TSetupSwitches switches) : FSwitches(std::move(switches)) {}

// Defined here, where TScript is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
TInstallFlow::~TInstallFlow() = default;

// ---- The proposal and the choice ----------------------------------------------

const TMachine& TInstallFlow::Machine() const {
  if (!FLookedUp) {
    FMachine = LookUpMachine();
    FLookedUp = true;
  }
  return FMachine;
}

int32_t TInstallFlow::Propose() {
  FMachine = LookUpMachine();
  FLookedUp = true;
  FPreviousRootDir = RecordedRootDir();
  FProposal = ApplyPreviousSelection(FMachine.Ides);
  // Only the check states are set here. The masks of FChoice stay as they were until Select is
  // called.
  FChecked = FProposal.Checked;
  // The install log names the chosen IDEs that were proposed.
  FChoice.ProposedProducts = FProposal.ProposedProducts;
  return FProposal.PreviousProducts;
}

// The array must hold InstallItemCount elements, since the parameter is a plain pointer and its
// length is not checked.
void TInstallFlow::Select(const bool checked[InstallItemCount]) {
  std::copy(checked, checked + InstallItemCount, FChecked.begin());
  CollectSelection(checked, FChoice);
}

std::string TInstallFlow::ProposedFolder() const {
  return ::ProposedFolder(FPreviousRootDir, Machine().Ides, FProposal.ProposedProducts);
}

void TInstallFlow::SetFolder(const std::string& folder) { FChoice.RootPath = folder; }

// ---- The checks -----------------------------------------------------------------

TRefusal TInstallFlow::CheckArguments() const {
  const TUnattendedSwitches& unattended = FSwitches.Unattended;
  // Better nothing than something else than was meant.
  if (FSwitches.ShowParameters || FSwitches.ExtractOnly)
    return {seRefused, "Argument: " + unattended.ModeSwitch + " asks for another mode, which /SILENT cannot be combined with."};
  if (!unattended.Unknown.empty())
    return {seRefused, "Argument: " + unattended.Unknown.front() + " is not a switch of the setup program (/? lists them)."};
  return {};
}

TRefusal TInstallFlow::CheckAccount() const {
  if (FSwitches.Unattended.AllUsers || !RunsAsLocalSystem()) return {};
  return {seLocalSystem,
          "Account: run as Local System, the installation would register for nobody. /ALLUSERS registers for every "
          "user of the PC."};
}

TRefusal TInstallFlow::ChooseItems() {
  const TUnattendedSwitches& unattended = FSwitches.Unattended;
  // Must come first: IsChecked below reads the check states it sets, and CanBeChosen the IDEs it
  // looks up.
  Propose();
  int32_t named = 0;
  std::string unknown;
  if (unattended.HasItems && !ParseItemList(unattended.Items, named, unknown))
    return {seRefused, "Item: " + unknown + " is not an install item (/? lists the names of /ITEMS=)."};
  bool checked[InstallItemCount];
  for (int i = 0; i < InstallItemCount; ++i) {
    const TInstallItem& item = InstallItemTable[i];
    // With /ITEMS= the proposal is ignored: if named is 5, an item with bit 4 is checked and one
    // with bit 2 is not.
    checked[i] = unattended.HasItems ? (named & item.ItemBit) != 0 : IsChecked(i);
    // The selection page would not let it be checked.
    if (checked[i] && !CanBeChosen(item, Machine().Ides))
      return {seRefused, std::string("Item: ") + item.Name + " names an IDE that is not installed on this PC."};
  }
  // Reached only when every checked item has passed, so a refusal above leaves the masks
  // untouched. The test below needs the masks this call fills.
  Select(checked);
  if (FChoice.SelectedProducts == 0)
    return {seNothingChosen, unattended.HasItems ? "Items: /ITEMS= names no IDE, and an installation needs one."
                                                 : "Items: no Borland IDE that the component supports is installed."};
  return {};
}

std::string TInstallFlow::FolderRefusal(const std::string& folder) const {
  TDestinationCheck check = CheckDestination(folder, FChoice.SelectedItems, FChoice.SelectedProducts, Machine());
  return check.Verdict == dvAccepted ? std::string() : DestinationRefusal(folder, check);
}

std::vector<int32_t> TInstallFlow::IdesOfInstallation() const {
  // The :: reaches the free function; the unqualified name would find this method again.
  return ::IdesOfInstallation(FChoice.SelectedProducts);
}

TRefusal TInstallFlow::CheckIdesClosed() const {
  // Detects the IDEs afresh instead of using the cached Machine().
  std::vector<int32_t> running = RunningIdes(DetectProducts(), IdesOfInstallation());
  if (running.empty()) return {};
  std::string names;
  // Three running IDEs read "A, B and C": i = 1 adds a comma, and i = 2 is the last and adds
  // "and".
  for (std::size_t i = 0; i < running.size(); ++i)
    names += (i == 0 ? "" : i + 1 == running.size() ? " and " : ", ") + IdeTitle(running[i]);
  return {seIdeRunning, "IDE: " + names + (running.size() == 1 ? " is" : " are") +
                            " running. The installation changes it only while it is closed."};
}

// ---- The run --------------------------------------------------------------------

int32_t TInstallFlow::Run(TScriptReport& report) {
  // Destroys the runner of an earlier attempt, and so closes its logs, before a new one is
  // created.
  EndRun();
  // Each run counts its own failures; left running by a run cut short.
  FOutcome.Running = true;
  FOutcome.Failures = 0;
  Runner = std::make_unique<TScript>(FChoice, Machine(), FSwitches.CopyOnly);
  // Like every unattended switch, /ALLUSERS takes effect only with /SILENT.
  Runner->SetAllUsers(FSwitches.Unattended.Silent && FSwitches.Unattended.AllUsers);
  TCountingReport counting(report, FOutcome.Failures);
  int32_t error = RunWholeScript(*Runner, counting);
  if (error != 0) {
    // Must be read before the runner is destroyed below. Exactly one of the two flags is set for a
    // failed run.
    FOutcome.PreviousNotRemoved = Runner->PreviousNotRemoved();
    FOutcome.NoUndoLog = !FOutcome.PreviousNotRemoved;
    Runner.reset();
  } else {
    // Copied into the outcome because the exit code and the product record are still decided from
    // them once the runner may be gone.
    FOutcome.RestartNeeded = Runner->RestartNeeded() || Runner->PreviousNeedsRestart();
    FOutcome.ProductKeyRecorded = Runner->ProductKeyRecorded();
  }
  // An exception from the script skips this line, so Running stays true and ExitCode answers
  // seCutShort.
  FOutcome.Running = false;
  return error;
}

bool TInstallFlow::WriteProductRecord() {
  // Set before the write is tried, so a record that fails to be written ends as seItemsFailed and
  // not as a cancel.
  FOutcome.Finished = true;
  FOutcome.RecordWritten = FOutcome.ProductKeyRecorded && ::WriteProductRecord(FChoice);
  return FOutcome.RecordWritten;
}

void TInstallFlow::LogLine(const std::string& line) {
  // Without an open run the line is dropped silently.
  if (Runner) Runner->LogLine(line);
}

void TInstallFlow::EndRun() { Runner.reset(); }
