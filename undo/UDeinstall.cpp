#include "undo/UDeinstall.h"

#include "common/UHandles.h"
#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "undo/UnDo.h"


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

}  // namespace

int32_t TDeinstall::SetDialog(HWND dialog) {
  DialogWindow = dialog;
  HasDialog = dialog != nullptr;
  Progress.reset(HasDialog ? new TDialogProgress(dialog) : nullptr);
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
  LogSize = 0;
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
  LogSize = static_cast<int32_t>(LogData.size());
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
  Cursor = first;
  Start = first;
  Limit = end;
  Reverse = false;

  TUndoRecord record;
  for (;;) {
    std::size_t at = Cursor;
    if (!NextRecord(record)) break;  // facts only: the whole log, in file order
    if (record.Opcode() != siUndoInfo) {
      Start = at;  // the first record to replay
      break;
    }
    if (record.Value == ufReverse) {
      Reverse = true;
      Start = end;
      Limit = Cursor;  // NextRecord then finds no more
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
    case ufTitle: LogTitle = record.Text; break;
    case ufVersion: LogVersion = record.Text; break;
    case ufEdition: LogEdition = record.Text; break;
    case ufRootPath: RootPath = record.Text; break;
    case ufProductKey: LogProductKey = record.Text; break;
    case ufUninstallKey: LogUninstallKey = record.Text; break;
    default: break;
  }
}

bool TDeinstall::NextRecord(TUndoRecord& record) {
  std::size_t length = 0;
  if (Reverse) {
    if (!ReadUndoRecordBefore(LogData, Cursor, Limit, record, length)) return false;
    Cursor -= length;
  } else {
    if (Cursor >= Limit || !ReadUndoRecordAt(LogData, Cursor, Limit, record, length)) return false;
    Cursor += length;
  }
  return true;
}

int32_t TDeinstall::Run() {
  DetectProducts();
  std::size_t span = Reverse ? Start - Limit : Limit - Start;
  TProgressSession session(Progress.get(), FullName, span);
  if (Reverse) SelectLastProduct();
  Cursor = Start;
  std::string lastText;  // the last progress text shown, "Skipping" aside
  TUndoRecord record;
  while (NextRecord(record)) {
    Replay(record, lastText);
    if (Progress) Progress->RecordDone(record.Length());
  }
  return 0;
}

// Keep mode passes over the records it keeps; any mode over a record that
// cannot be taken whole.
bool TDeinstall::Replayable(const TUndoRecord& record) const {
  return !(KeepMarked && record.Skippable()) && UndoRecordTakenWhole(record, LogUninstallKey);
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
  for (std::size_t at = Limit; at < Start && ReadUndoRecordAt(LogData, at, Start, record, length); at += length)
    if (record.Opcode() == siSelectProduct && Replayable(record)) UndoSelectProduct(record);
}

void TDeinstall::Replay(const TUndoRecord& record, std::string& lastText) {
  if (!Replayable(record)) {
    if (Progress) Progress->Status("Skipping");
    return;
  }
  if (const char* text = UndoProgressText(record.Opcode())) lastText = text;
  if (Progress) Progress->Status(lastText);
  // One failing record does not end the replay.
  try {
    UndoRecordAction(record, LogUninstallKey, LogPath);
  } catch (...) {
  }
}
