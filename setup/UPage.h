// The six wizard pages, in the order of the page table: welcome, choice of
// IDEs and extras, destination folder, ready, progress, finish.
//
// A page has no window of its own: it shows, fills, reads and hides controls
// of the wizard dialog (UControlIds.h) through Dialog. What the user
// chooses, the checks of the choice and the run are the wizard's flow
// (UInstallFlow.h): the pages show it and hand it what the user entered.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "setup/UWizard.h"
#include "setup/UqnwCheckListBox.h"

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

  int PreviousProducts = 0;  // "InstallVersions" of a previous installation, as the flow proposed
  bool FirstEnter = true;
  std::unique_ptr<TqnwCheckListBox> CheckList;  // on IDC_CHECK_LIST, from the first Enter

private:
  void FillCheckList();
};

class TPageSelectDirectory : public TPage {
public:
  int Enter() override;
  // Stores the folder field as the flow's destination, without one trailing
  // "\" or "/".
  void Leave() override;
  // The Browse button.
  INT_PTR HandleCommand(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Next only with a folder that the flow accepts for the chosen items;
  // else a message box says why and the page stays.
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
  // Shows the progress display and leaves the run pending: it starts once
  // the page shows, after the command that entered it has returned.
  int Enter() override;
  void Leave() override;
  // Starts the run that Enter left pending, if the page has not been left
  // since.
  void Shown() override;
  // Whether a Cancel during the run is to be refused: never, so the user is
  // asked as on every other page.
  virtual bool QueryCancel();
  // Runs the whole install script, then moves on to the finish page, or
  // without its undo log back to the ready page.
  void RunScript();

  bool Running = false;  // true while the install script runs
  bool RunPending = false;  // from Enter until the run starts or the page is left
};

class TPageFinish : public TPage {
public:
  // The final text and the product record: 1 when the record was written,
  // else 0.
  int Enter() override;
  void Leave() override;
};
