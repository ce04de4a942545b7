// How a replay's progress reaches whoever shows it. The deinstall engine
// knows only TDeinstallProgress; the uninstaller's dialog is reached through
// TDialogProgress, which sets the dialog's controls by their ids.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>

// Control ids of the uninstall dialog that the replay drives.
enum TUninstallControl : int {
  idUninstallCancel = 2,
  idUninstallText = 256,     // the text area
  idUninstallStatus = 260,   // the status label
  idUninstallGroup = 261,    // the frame around status label and bar
  idUninstallStart = 1000,
  idUninstallProgress = 1009,  // the progress bar
};

// The replay calls Begin once, then Status and RecordDone for every record,
// then End (also when the replay is left by an exception).
class TDeinstallProgress {
public:
  virtual ~TDeinstallProgress() = default;
  // fullName: the product's full name; span: the bytes of the replay section.
  virtual void Begin(const std::string& fullName, std::size_t span) = 0;
  virtual void Status(const std::string& text) = 0;
  // A record of length bytes is done.
  virtual void RecordDone(std::size_t length) = 0;
  virtual void End() = 0;
};

// Shows the replay in the uninstall dialog: the text area names the product,
// status label, frame and bar appear, Start and Cancel are disabled until
// End (Cancel comes back then); every record costs at least
// RecordPauseMs, so that the user can follow the steps.
class TDialogProgress : public TDeinstallProgress {
public:
  static constexpr DWORD RecordPauseMs = 50;

  explicit TDialogProgress(HWND dialog) : Dialog(dialog) {}
  void Begin(const std::string& fullName, std::size_t span) override;
  void Status(const std::string& text) override;
  void RecordDone(std::size_t length) override;
  void End() override;

private:
  HWND Dialog;
};

// Waits until GetTickCount has moved on by at least ms milliseconds (the
// unsigned difference, so that the counter's wrap does no harm).
void PauseAtLeast(DWORD ms);
