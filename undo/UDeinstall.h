// The deinstall engine: loads and checks an undo log, reads its facts and
// replays its records through the undo actions (UnDo), the last change first
// for every log that the setup program writes.
//
// One engine serves one replay. The uninstaller opens the log, reads its
// facts to name the product in its dialog, and on Start replays it with the
// dialog's progress attached; the setup program replays a previous
// installation's log the same way without any progress, which then neither
// shows nor waits for anything.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "undo/UProgress.h"
#include "undo/UUndoLog.h"
#include "undo/UnDo.h"

// Results of Open.
enum TOpenResult : int32_t {
  orAccepted = 0,
  orCannotOpen = -2,  // the file cannot be opened
  orEmpty = -3,       // the file is empty or its size cannot be read
  orInvalid = -4,     // shorter than the magic, or a wrong magic
};

// What the copy that runs a removal for the uninstaller started from the
// installation's folder leaves to its finisher (uninstall/UUninstallerCopy.h):
// the started program's file, which runs while the copy removes everything
// else and could not be moved out (another volume than the copy's), and the
// folders that stay only because of it, innermost first.
struct TLeftToFinisher {
  std::string Folder;                // the installation's folder, which holds File
  std::string File;                  // empty when nothing is left to a finisher
  std::vector<std::string> Folders;  // Folder and its parents that hold nothing else
};

class TDeinstall {
public:
  TDeinstall() = default;
  ~TDeinstall() = default;
  TDeinstall(const TDeinstall&) = delete;
  TDeinstall& operator=(const TDeinstall&) = delete;

  // Where the replay reports its progress (the uninstall dialog's, or
  // none), owned by the caller for as long as the engine may run; null:
  // nowhere.
  void SetProgress(TDeinstallProgress* progress) { Progress = progress; }
  // Keep mode: the records marked skippable (the product key) are skipped.
  void SetKeepMarked(bool keep) { FKeepMarked = keep; }
  // Set by the uninstaller: the product's full name, which the replay
  // shows.
  void SetFullName(const std::string& name) { FFullName = name; }
  // Set by the copy that the uninstaller started from the installation's
  // folder runs: its own folder, into which the started program's file
  // (the folder's unqnw.exe, running while it waits) is moved when the
  // removal reaches it; where it cannot be moved, it is left to the
  // finisher (LeftToFinisher).
  void SetAsideFolder(const std::string& folder) { FAsideFolder = folder; }

  // Loads the whole log and closes it again; a TOpenResult.
  int32_t Open(const std::string& path);
  // Reads the fact section and finds the replay section and its direction.
  // Returns 0.
  int32_t ReadFacts();
  // The next record of the current direction; false when there is none.
  bool NextRecord(TUndoRecord& record);
  // Back to the first record of the replay section.
  void Rewind() { FCursor = FStart; }
  // Replays the replay section on the machine it is handed, in a run
  // context of its own: RootPath the folder the log records, CurrentProduct
  // as the log's selection records set it; the caller's state is not
  // touched. Every record is checked first against what an installation
  // can have made (UndoRecordInFootprint); one outside is skipped and listed.
  // A log that is not InItsOwnFolder is not replayed at all. Returns 0; what
  // the replay left is Outcome().
  int32_t Run(const TMachine& machine);
  // What the last Run left, and why: the user's files in the destination,
  // records skipped, files waiting for a restart, what could not be removed.
  const TRemovalOutcome& Outcome() const { return Context.Outcome; }
  // What the last Run left to the finisher (only with SetAsideFolder).
  const TLeftToFinisher& LeftToFinisher() const { return FLeftToFinisher; }
  // The folders of the installation that stay because the user's files are
  // in them (canonical): a new installation into them inherits them.
  const std::vector<std::string>& OwnFoldersLeft() const { return FOwnFoldersLeft; }
  // Writes the list of what the last Run left, one line each, to the file
  // UninstallLeftName beside the log when its folder stays (not when it is
  // left to the finisher), else in the temporary-files folder; nothing when
  // nothing was left. The path written, or empty.
  std::string WriteLeftList() const;

  // Whether the log lies in the folder it records (the fact ufRootPath),
  // compared canonically. A log that does not (a copy of the installation's
  // folder, a folder moved) is another installation's record: Run changes
  // nothing at all for it.
  bool InItsOwnFolder() const;
  // The log's destination folder when the log lies in it and it passes the
  // destination rules on the machine (also by where it really leads); empty
  // when it does not: the replay then acts on no file or folder.
  std::string Destination(const TMachine& machine) const;
  // Every file and folder that the log names or that belongs to its
  // installation's own runs: the log, its folder and the recorded one with
  // their logs, uninstaller and list of what was left, and the path of every
  // record that names one (the files, folders, help files and caches, in
  // the machine's IDEs).
  std::vector<std::string> InstallationFiles(const TMachine& machine) const;

  bool KeepMarked() const { return FKeepMarked; }
  int32_t LogSize() const { return static_cast<int32_t>(LogData.size()); }
  // Offsets in the loaded log. Forward, Cursor is where the next record
  // begins and Limit the end of the replay; in reverse, Cursor is where the
  // next record ends and Limit the first byte after the ufReverse record.
  std::size_t Cursor() const { return FCursor; }
  std::size_t Start() const { return FStart; }
  std::size_t Limit() const { return FLimit; }
  bool Reverse() const { return FReverse; }
  // The facts.
  const std::string& LogTitle() const { return FLogTitle; }
  const std::string& LogVersion() const { return FLogVersion; }
  const std::string& LogEdition() const { return FLogEdition; }
  const std::string& LogRootPath() const { return FLogRootPath; }
  const std::string& LogProductKey() const { return FLogProductKey; }  // used by no action
  const std::string& LogUninstallKey() const { return FLogUninstallKey; }  // the Add/Remove Programs subkey
  // The IDEs the log names: the catalogue rows (1..8) of its siSelectProduct
  // records, each once, in the order of their first record. The whole log
  // counts, facts and replay section alike, up to its last whole record.
  std::vector<int32_t> LoggedProducts() const;
  const std::string& FullName() const { return FFullName; }

private:
  // What a replay leaves for its very end, so that a removal cut short can
  // always be started again from Add/Remove Programs: the entry there, and
  // the log itself with its folder.
  struct TReplayEnd {
    bool Entry = false;
    std::string LogFolder;             // the folder record that holds the log
    std::vector<std::string> Parents;  // urParentFolder records
  };

  void SetFact(const TUndoRecord& record);
  bool Replayable(const TUndoRecord& record) const;
  void SelectLastProduct();
  void NoteKeptFolders();
  void Replay(const TUndoRecord& record, std::string& lastText, TReplayEnd& end);
  void Finish(const TReplayEnd& end);
  void LeaveToFinisher(const std::string& file, const std::string& folder, const std::vector<std::string>& parents);
  void ListWhatIsLeft();
  void NoteOwnFoldersLeft();

  bool FKeepMarked = false;
  std::size_t FCursor = 0;
  std::size_t FStart = 0;
  std::size_t FLimit = 0;
  bool FReverse = false;
  std::string FLogTitle;
  std::string FLogVersion;
  std::string FLogEdition;
  std::string FLogRootPath;
  std::string FLogProductKey;
  std::string FLogUninstallKey;
  std::string FFullName;
  std::string FAsideFolder;
  std::string LogData;  // the whole log file
  std::string LogPath;  // its full path: the replay deletes it last
  TDeinstallProgress* Progress = nullptr;
  TUndoContext Context;  // the last Run's
  std::vector<std::string> FOwnFoldersLeft;
  TLeftToFinisher FLeftToFinisher;  // the last Run's
  std::vector<std::string> FRecordedFolders;  // canonical, of the last Run's folder records
};

// One line of the list of what a removal left: the path (or what else it
// was) and why.
std::string LeftLine(const TLeftThing& thing);
// The summary that the uninstaller shows: at most maxLines lines of the
// list, then how many more there are; empty when nothing was left.
std::string LeftSummary(const TRemovalOutcome& outcome, std::size_t maxLines);
