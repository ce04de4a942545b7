#include "undo/UDeinstall.h"

#include <utility>

#include "common/UHandles.h"
#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "undo/UnDo.h"
#include "undo/USystemFolders.h"
#include "undo/UUndoProfiles.h"

namespace {

// Ends the progress display however the replay is left.
class TProgressSession {
public:
  TProgressSession(TDeinstallProgress* progress, const std::string& fullName, std::size_t span)
      : Progress(progress) {
    if (Progress) Progress->Begin(fullName, span);
  }
  ~TProgressSession() {
    if (Progress) Progress->End();
  }
  TProgressSession(const TProgressSession&) = delete;
  TProgressSession& operator=(const TProgressSession&) = delete;

private:
  TDeinstallProgress* Progress;
};

// A value of the process-wide run state for one scope.
template <class T>
class TScopedValue {
public:
  TScopedValue(T& target, T value) : Target(target), Saved(target) { Target = std::move(value); }
  ~TScopedValue() { Target = std::move(Saved); }
  TScopedValue(const TScopedValue&) = delete;
  TScopedValue& operator=(const TScopedValue&) = delete;

private:
  T& Target;
  T Saved;
};

}  // namespace

int32_t TDeinstall::SetDialog(HWND dialog) {
  FDialogWindow = dialog;
  FHasDialog = dialog != nullptr;
  return 0;
}

namespace {

std::string FullPathOf(const std::string& path) {
  char buf[2 * MAX_PATH] = "";
  DWORD n = GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

}  // namespace

int32_t TDeinstall::Open(const std::string& path) {
  LogData.clear();
  LogPath.clear();
  TFileHandle file(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return orCannotOpen;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0) return orEmpty;
  // A read that fails or comes up short leaves what was read, for the
  // checks to judge; a file too large to hold counts as one whose size
  // cannot be read.
  DWORD error = ReadOpenFile(file.Get(), LogData);
  if (error == ERROR_FILE_TOO_LARGE || error == ERROR_NOT_ENOUGH_MEMORY) return orEmpty;
  if (!HasUndoLogMagic(LogData)) return orInvalid;
  LogPath = FullPathOf(path);
  // The file closes here on every path; from now on only LogData counts.
  return orAccepted;
}

int32_t TDeinstall::ReadFacts() {
  // A log cut short (an installation that was interrupted while writing a
  // record) or damaged in a record is replayed up to its last whole record:
  // what was installed before that point is still removed.
  std::size_t end = EndOfWholeRecords(LogData);
  std::size_t first = LogData.size() < UndoLogMagicSize ? end : UndoLogMagicSize;
  FCursor = first;
  FStart = first;
  FLimit = end;
  FReverse = false;

  TUndoRecord record;
  for (;;) {
    std::size_t at = FCursor;
    if (!NextRecord(record)) break;  // facts only: the whole log, in file order
    if (record.Opcode() != siUndoInfo) {
      FStart = at;  // the first record to replay
      break;
    }
    if (record.Value == ufReverse) {
      FReverse = true;
      FStart = end;
      FLimit = FCursor;  // NextRecord then finds no more
    } else {
      SetFact(record);
    }
  }
  return 0;
}

void TDeinstall::SetFact(const TUndoRecord& record) {
  // A fact is taken whole or not at all: a text cut at a NUL byte would name
  // a shorter path or key than the log holds.
  if (record.Text.find('\0') != std::string::npos) return;
  switch (record.Value) {
    case ufTitle: FLogTitle = record.Text; break;
    case ufVersion: FLogVersion = record.Text; break;
    case ufEdition: FLogEdition = record.Text; break;
    case ufRootPath: FLogRootPath = record.Text; break;
    case ufProductKey: FLogProductKey = record.Text; break;
    case ufUninstallKey: FLogUninstallKey = record.Text; break;
    default: break;
  }
}

bool TDeinstall::NextRecord(TUndoRecord& record) {
  std::size_t length = 0;
  if (FReverse) {
    if (!ReadUndoRecordBefore(LogData, FCursor, FLimit, record, length)) return false;
    FCursor -= length;
  } else {
    if (FCursor >= FLimit || !ReadUndoRecordAt(LogData, FCursor, FLimit, record, length)) return false;
    FCursor += length;
  }
  return true;
}

int32_t TDeinstall::Run() {
  DetectProducts();
  // The destination the log records, whatever the caller's was: the setup
  // program replays a previous installation while its user's choice stands.
  TScopedValue<std::string> root(RootPath, FLogRootPath);
  std::size_t span = FReverse ? FStart - FLimit : FLimit - FStart;
  TProgressSession session(Progress, FFullName, span);
  ResetUndoProfile();  // the current user's registry, until the log names a profile
  if (FReverse) SelectLastProduct();
  Rewind();
  std::string lastText;  // the last progress text shown, "Skipping" aside
  TReplayEnd end;
  TUndoRecord record;
  while (NextRecord(record)) {
    Replay(record, lastText, end);
    if (Progress) Progress->RecordDone(record.Length());
  }
  Finish(end);
  return 0;
}

// Keep mode passes over the records it keeps; any mode over a record that
// cannot be taken whole.
bool TDeinstall::Replayable(const TUndoRecord& record) const {
  return !(FKeepMarked && record.Skippable()) && UndoRecordTakenWhole(record, FLogUninstallKey);
}

// A log cut short inside an IDE's block lacks the block's closing selection
// record, which the reverse replay would meet first; the block's opening
// record is met only after the block. So the reverse replay starts with the
// IDE that the last selection record in file order made current. For a
// whole log that is the IDE that its first record in replay order selects
// anyway.
void TDeinstall::SelectLastProduct() {
  TUndoRecord record;
  std::size_t length = 0;
  for (std::size_t at = FLimit; at < FStart && ReadUndoRecordAt(LogData, at, FStart, record, length); at += length)
    if (record.Opcode() == siSelectProduct && Replayable(record)) UndoSelectProduct(record);
}

void TDeinstall::Replay(const TUndoRecord& record, std::string& lastText, TReplayEnd& end) {
  if (!Replayable(record)) {
    if (Progress) Progress->Status("Skipping");
    return;
  }
  if (const char* text = UndoProgressText(record.Opcode())) lastText = text;
  if (Progress) Progress->Status(lastText);
  // The entry is what the user starts a removal again from: it goes last.
  if (record.Opcode() == siRegisterUninstall) {
    end.Entry = true;
    return;
  }
  if (record.Opcode() == siCreateDirectory && !LogPath.empty()) {
    std::string folder = UndoRecordPath(record);
    if (!folder.empty() && FolderHolds(folder, LogPath)) end.LogFolder = folder;
  }
  // One failing record does not end the replay.
  try {
    UndoRecordAction(record, FLogUninstallKey, LogPath);
  } catch (...) {
  }
}

// The entry, then the log, then its folder: a removal cut short before the
// entry went can be started again from Add/Remove Programs on its log.
void TDeinstall::Finish(const TReplayEnd& end) {
  try {
    if (end.Entry) UndoUninstallEntry(FLogUninstallKey);
    if (!end.LogFolder.empty()) {
      DeleteFileA(LogPath.c_str());
      UndoFolder(end.LogFolder);
    }
  } catch (...) {
  }
}
