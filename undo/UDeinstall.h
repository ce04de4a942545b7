// The deinstall engine: loads and checks an undo log, reads its facts and
// replays its records through the undo actions (UnDo), the last change first
// for every log that the setup program writes.
//
// Calling order: construct; set KeepMarked (uninstaller only); Open; only
// when Open gave 0, ReadFacts; SetDialog, IntroText and FullName when the
// uninstaller's dialog exists; Run once. Without a dialog nothing is shown
// and nothing waits (the setup program removing a previous installation).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "undo/UProgress.h"
#include "undo/UUndoLog.h"

// Results of Open.
enum TOpenResult : int32_t {
  orAccepted = 0,
  orCannotOpen = -2,  // the file cannot be opened
  orEmpty = -3,       // the file is empty or its size cannot be read
  orInvalid = -4,     // shorter than the magic, or a wrong magic
};

class TDeinstall {
public:
  TDeinstall() = default;
  ~TDeinstall() = default;
  TDeinstall(const TDeinstall&) = delete;
  TDeinstall& operator=(const TDeinstall&) = delete;

  // Attaches the uninstall dialog (0 detaches it); the replay then shows its
  // progress there. Returns 0.
  int32_t SetDialog(HWND dialog);
  // Loads the whole log and closes it again; a TOpenResult.
  int32_t Open(const std::string& path);
  // Reads the fact section, sets the facts and RootPath, and finds the
  // replay section and its direction. Returns 0.
  int32_t ReadFacts();
  // The next record of the current direction; false when there is none.
  bool NextRecord(TUndoRecord& record);
  // Replays the replay section. Returns 0.
  int32_t Run();

  bool HasDialog = false;
  HWND DialogWindow = nullptr;
  int32_t LogSize = 0;
  // Offsets in the loaded log. Forward, Cursor is where the next record
  // begins and Limit the end of the replay; in reverse, Cursor is where the
  // next record ends and Limit the first byte after the ufReverse record.
  std::size_t Cursor = 0;
  std::size_t Start = 0;
  std::size_t Limit = 0;
  bool Reverse = false;
  std::string LogTitle;
  std::string LogVersion;
  std::string LogEdition;
  std::string LogProductKey;    // stored, used by no action
  std::string LogUninstallKey;  // the Add/Remove Programs subkey name
  std::string IntroText;        // set by the uninstaller
  std::string FullName;         // set by the uninstaller, shown by Run
  bool KeepMarked = false;      // keep mode: skippable records are skipped

private:
  void SetFact(const TUndoRecord& record);
  bool Replayable(const TUndoRecord& record) const;
  void SelectLastProduct();
  void Replay(const TUndoRecord& record, std::string& lastText);

  std::string LogData;  // the whole log file
  std::string LogPath;  // its full path: a folder record removes it last
  std::unique_ptr<TDeinstallProgress> Progress;
};
