// The six wizard pages, in the order of the page table: welcome, choice of
// IDEs and extras, destination folder, ready, progress, finish.
#pragma once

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

  int PreviousProducts = 0;  // "InstallVersions" of a previous installation
  bool FirstEnter = true;
  std::unique_ptr<TqnwCheckListBox> CheckList;  // on control 1013, from the first Enter
};

class TPageSelectDirectory : public TPage {
public:
  int Enter() override;
  void Leave() override;

  std::string PreviousRootDir;  // "RootDir" of a previous installation
  bool FirstEnter = true;
  std::string Folder;  // shown in the folder field
};

class TPageReadyForInstall : public TPage {
public:
  int Enter() override;
  void Leave() override;
};

class TPageProgress : public TPage {
public:
  int Enter() override;
  void Leave() override;
  // Whether a Cancel during the run is to be refused.
  virtual bool QueryCancel();

  bool Running = false;  // true while the install script runs
};

class TPageFinish : public TPage {
public:
  int Enter() override;
  void Leave() override;
};
