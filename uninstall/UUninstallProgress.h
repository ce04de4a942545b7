// The uninstall dialog as the replay's progress display.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "undo/UProgress.h"

// Shows the replay in the uninstall dialog: the text area names the product,
// status label, frame and bar appear, Start and Cancel are disabled until
// End (Cancel comes back then); every record that is a step of its own
// costs at least RecordPauseMs, so that the user can follow the steps. The
// files and packages inside a folder go without a pause, as part of their
// folder's step: a pause there would show nothing new.
class TDialogProgress : public TDeinstallProgress {
public:
  static constexpr DWORD RecordPauseMs = 50;

  explicit TDialogProgress(HWND dialog) : Dialog(dialog) {}
  void Begin(const std::string& fullName, std::size_t span) override;
  void Status(const std::string& text) override;
  void RecordDone(std::size_t length, bool step) override;
  void End() override;

private:
  HWND Dialog;
};

// Waits until GetTickCount has moved on by at least ms milliseconds (the
// unsigned difference, so that the counter's wrap does no harm).
void PauseAtLeast(DWORD ms);
