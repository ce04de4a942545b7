// How a replay's progress reaches whoever shows it. The deinstall engine
// knows only this interface; the uninstaller's dialog implements it.
#pragma once

#include <cstddef>
#include <string>

// The parts of the replay's last step, after its last record, in their
// order: the Add/Remove Programs entry, the log, then the log's folder and
// the parents that the installation made.
enum TLastStep { lsEntry, lsLog, lsFolders };

// The replay calls Begin once, then Status and RecordDone for every record,
// LastStep before each part of its last step that it removes, then End
// (also when the replay is left by an exception).
class TDeinstallProgress {
public:
  virtual ~TDeinstallProgress() = default;
  // fullName: the product's full name; span: the bytes of the replay section.
  virtual void Begin(const std::string& fullName, std::size_t span) = 0;
  virtual void Status(const std::string& text) = 0;
  // A record of length bytes is done; step: it is a step of its own for the
  // user who watches (UndoRecordIsStep), not a part of another's.
  virtual void RecordDone(std::size_t length, bool step) = 0;
  // Nothing is shown for the last step: the default does nothing. What a
  // removal cut here leaves is what was removed before.
  virtual void LastStep(TLastStep) {}
  virtual void End() = 0;
};
