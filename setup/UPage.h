// The six wizard pages, in the order of the page table: welcome, choice of
// IDEs and extras, destination folder, ready, progress, finish.
//
// A page has no window of its own: it shows, fills, reads and hides controls
// of the wizard dialog (UControlIds.h) through Dialog. What the user chose
// is kept in WizardChoice, which the progress page hands to the script
// runner.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "common/UTypes.h"
#include "ide/UBorland.h"
#include "setup/UWizard.h"
#include "setup/UqnwCheckListBox.h"

// What the user chose on the pages: the selection page's two masks
// (CollectSelection) and the folder page's folder.
extern TChoice WizardChoice;

class TPageWelcome : public TPage {
public:
  int Enter() override;
  void Leave() override;
};

class TPageSelectDelphi : public TPage {
public:
  int Enter() override;
  void Leave() override;
  // A notification of the check list (IDC_CHECK_LIST) re-evaluates Next.
  INT_PTR HandleCommand(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Bit i is set for every checked list position i.
  int CheckedMask() const;
  // Next is enabled exactly when something, IDE or extra, is checked.
  void UpdateNextButton();

  int PreviousProducts = 0;  // "InstallVersions" of a previous installation
  TMachineIdes Ides;         // the machine's IDEs, detected at the first Enter
  bool FirstEnter = true;
  std::unique_ptr<TqnwCheckListBox> CheckList;  // on IDC_CHECK_LIST, from the first Enter

private:
  void FillCheckList();
};

class TPageSelectDirectory : public TPage {
public:
  int Enter() override;
  // Stores the folder field in WizardChoice, without one trailing "\" or
  // "/".
  void Leave() override;
  // The Browse button.
  INT_PTR HandleCommand(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Next only with a folder that CheckDestination accepts for the chosen
  // items; else a message box says why and the page stays.
  bool CanLeave(int delta) override;

  // The previous installation's folder, else one beside the first proposed
  // IDE, else one under Program Files; empty when none of them is known.
  void ComputeDefaultFolder();
  // Folder into the field, caret at its end, focus on the field.
  void ShowFolder();
  // The shell's folder browser; true with Folder set when the user chose a
  // folder, false (Folder empty) otherwise.
  bool Browse();
  static int CALLBACK BrowseCallback(HWND wnd, UINT msg, LPARAM lParam, LPARAM data);
  // Puts the browser just below the Browse button, right edges aligned,
  // inside the work area's bottom.
  void PlaceBrowseWindow(HWND wnd);

  std::string PreviousRootDir;  // "RootDir" of a previous installation
  bool FirstEnter = true;
  std::string Folder;  // shown in the folder field
};

class TPageReadyForInstall : public TPage {
public:
  int Enter() override;
  void Leave() override;
  // Start only while none of the IDEs that the installation changes runs;
  // else a box asks to close them (Retry looks again, Cancel stays here with
  // nothing changed).
  bool CanLeave(int delta) override;
};

class TPageProgress : public TPage {
public:
  int Enter() override;
  void Leave() override;
  // Whether a Cancel during the run is to be refused: never, so the user is
  // asked as on every other page.
  virtual bool QueryCancel();
  // Runs the whole install script, then moves on to the finish page.
  int RunScript();

  bool Running = false;  // true while the install script runs
  bool RestartNeeded = false;  // the last run left a file to be replaced at the next restart
};

class TPageFinish : public TPage {
public:
  // The final text and the product record: 1 when the record was written,
  // else 0.
  int Enter() override;
  void Leave() override;

  // Set by the run: whether the product key has its undo record, without
  // which the product record could never be removed and is not written.
  bool RecordAllowed = true;
};

// The page table's progress and finish pages, which the frame and the pages
// ask by their own kind. Only FillPages fills the table, so these places
// always hold pages of these kinds (or nothing).
constexpr int ProgressPageIndex = 5;
constexpr int FinishPageIndex = PageCount;
void FillPages(std::unique_ptr<TPage> welcome, std::unique_ptr<TPage> selection, std::unique_ptr<TPage> folder,
               std::unique_ptr<TPage> ready, std::unique_ptr<TPageProgress> progress,
               std::unique_ptr<TPageFinish> finish);
TPageProgress* ProgressPage();
TPageFinish* FinishPage();
