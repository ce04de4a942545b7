#include "undo/UDeinstall.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/UHandles.h"
#include "common/UUtils.h"
#include "undo/UnDo.h"
#include "undo/USystemFolders.h"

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

// The program's own file: a removal run from the installation's folder
// cannot delete it.
std::string RunningProgram() {
  char buf[2 * MAX_PATH] = "";
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// What became of the file of the uninstaller that started this one.
enum TStartedFile {
  sfNotWaiting,  // no program waits: it is removed as any file of the installation
  sfGone,        // deleted (it had ended), or moved aside for the restart
  sfStays,       // it runs and cannot be moved: it is left to the finisher
};

// The uninstaller that started this one from the installation's folder
// waits for it: its file cannot be deleted while it runs, but it can be
// moved within its volume. It goes into aside, the copy's own folder, and
// is deleted at the next restart; on another volume it stays where it is.
TStartedFile MoveStartedUninstaller(const std::string& file, const std::string& aside,
                                    const std::string& destination) {
  if (aside.empty() || destination.empty() || !LeadsInside(destination, file)) return sfNotWaiting;
  if (DeleteFileA(file.c_str())) return sfGone;  // it has ended
  if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) return sfNotWaiting;
  std::string moved = JoinPath(aside, MovedUninstallerName);
  if (!MoveFileExA(file.c_str(), moved.c_str(), MOVEFILE_REPLACE_EXISTING)) return sfStays;
  MoveFileExA(moved.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return sfGone;
}

// Whether folder, a plain folder and no link, holds nothing but path, the
// file or folder in it.
bool HoldsOnly(const std::string& folder, const std::string& path) {
  DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  const char* name = path.c_str() + path.rfind('\\') + 1;
  WIN32_FIND_DATAA entry;
  TFindHandle listing(FindFirstFileA(JoinPath(folder, "*").c_str(), &entry));
  if (!listing.Valid()) return false;
  do {
    const char* found = entry.cFileName;
    if (strcmp(found, ".") && strcmp(found, "..") && lstrcmpiA(found, name)) return false;
  } while (FindNextFileA(listing.Get(), &entry));
  return true;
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
  LogPath = FullPathName(path);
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
    if (UndoRecordNames(record) != rnFact) {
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

bool TDeinstall::InItsOwnFolder() const {
  if (FLogRootPath.empty() || LogPath.empty()) return false;
  std::string folder = CanonicalFolder(FLogRootPath);
  return !folder.empty() && folder == CanonicalFolder(FolderOf(LogPath));
}

std::string TDeinstall::Destination(const TMachine& machine) const {
  // A log moved beside another folder, or a destination fact changed to one
  // of Windows', a user's or an IDE's folder (or to a link to one), steers
  // nothing.
  return InItsOwnFolder() && DestinationRule(FLogRootPath, machine) == frAccepted ? FLogRootPath : std::string();
}

std::vector<std::string> TDeinstall::InstallationFiles(const TMachine& machine) const {
  std::vector<std::string> files;
  if (LogPath.empty()) return files;
  files.push_back(LogPath);
  for (const std::string& folder : {FolderOf(LogPath), FLogRootPath}) {
    if (folder.empty()) continue;
    files.push_back(folder);
    files.push_back(JoinPath(folder, "uninst.log"));
    for (const char* const* own = OwnRunFiles; *own; ++own) files.push_back(JoinPath(folder, *own));
  }
  // What each record names, with the IDE that its selection records make
  // current, in file order.
  TUndoContext context;
  context.Run.RootPath = FLogRootPath;
  context.Run.Machine = machine;
  std::size_t end = EndOfWholeRecords(LogData), length = 0;
  TUndoRecord record;
  for (std::size_t at = UndoLogMagicSize; at < end && ReadUndoRecordAt(LogData, at, end, record, length);
       at += length) {
    std::string path;
    switch (UndoRecordNames(record)) {
      case rnIde: UndoSelectProduct(record, context); break;
      case rnHelpFile:
        if (const TBorlandProduct* row = CurrentRow(context.Run))
          if (!row->HelpFile(record.Value).empty())
            path = JoinPath(GetBaseFolder(context.Run, record.Base), row->HelpFile(record.Value));
        break;
      case rnFile: case rnFolder: case rnKeptFolder: path = UndoRecordPath(record, context); break;
      case rnParent: path = record.Text; break;
      case rnNothing: case rnFact: break;
    }
    if (!path.empty() && path.find('\0') == std::string::npos) files.push_back(path);
  }
  return files;
}

std::vector<int32_t> TDeinstall::LoggedProducts() const {
  std::vector<int32_t> rows;
  std::size_t end = EndOfWholeRecords(LogData);
  TUndoRecord record;
  std::size_t length = 0;
  for (std::size_t at = UndoLogMagicSize; at < end && ReadUndoRecordAt(LogData, at, end, record, length);
       at += length) {
    if (UndoRecordNames(record) != rnIde || !IsProductIndex(record.Value)) continue;
    bool known = false;
    for (int32_t row : rows) known |= row == record.Value;
    if (!known) rows.push_back(record.Value);
  }
  return rows;
}

int32_t TDeinstall::Run(const TMachine& machine) {
  // The replay's own state: the destination the log records, whatever the
  // caller's is (the setup program replays a previous installation while its
  // user's choice stands), no IDE until the log selects one, and the current
  // user's registry until the log names a profile.
  Context = TUndoContext();
  Context.Run.RootPath = FLogRootPath;
  Context.Run.Machine = machine;
  Context.Destination = Destination(machine);
  Context.LogPath = LogPath;
  Context.UninstallKey = FLogUninstallKey;
  Context.RunningProgram = RunningProgram();
  FOwnFoldersLeft.clear();
  FRecordedFolders.clear();
  FLeftToFinisher = TLeftToFinisher();
  // A log that lies outside the folder it records (a copy, a folder moved)
  // is not that installation's to remove: it changes nothing at all.
  if (!InItsOwnFolder()) return 0;
  NoteKeptFolders();
  std::size_t span = FReverse ? FStart - FLimit : FLimit - FStart;
  TProgressSession session(Progress, FFullName, span);
  if (FReverse) SelectLastProduct();
  Rewind();
  std::string lastText;  // the last progress text shown, "Skipping" aside
  TReplayEnd end;
  TUndoRecord record;
  for (std::size_t before = FCursor; NextRecord(record); before = FCursor) {
    Context.RecordOffset = FReverse ? FCursor : before;
    Replay(record, lastText, end);
    if (Progress) Progress->RecordDone(record.Length(), UndoRecordIsStep(record));
  }
  Finish(end);
  // The shared files that other programs go on using are told, once each.
  for (const std::string& shared : Context.SharedKept) Context.Outcome.Leave(shared, lrShared);
  ListWhatIsLeft();
  NoteOwnFoldersLeft();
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
    if (UndoRecordNames(record) == rnIde && Replayable(record)) UndoSelectProduct(record, Context);
}

// The folders that were there before the installation: their marks follow
// their folders' records, so the reverse replay would meet them first; they
// are gathered before the replay, whatever its direction. So is whether the
// log records the keys it made.
void TDeinstall::NoteKeptFolders() {
  std::size_t from = FReverse ? FLimit : FStart, to = FReverse ? FStart : FLimit;
  TUndoRecord record;
  std::size_t length = 0;
  for (std::size_t at = from; at < to && ReadUndoRecordAt(LogData, at, to, record, length); at += length) {
    if (record.Opcode() == urKeyMade) Context.KeysMadeRecorded = true;
    if (UndoRecordNames(record) != rnKeptFolder || record.Text.find('\0') != std::string::npos) continue;
    std::string folder = CanonicalFolder(UndoRecordPath(record, Context));
    if (!folder.empty()) Context.KeptFolders.push_back(folder);
  }
}

namespace {

// How a record outside the installation's footprint shows in the list.
std::string SkippedRecordText(const TUndoRecord& record, const TUndoContext& context) {
  std::string text = UndoRecordPath(record, context);
  if (text.empty() || record.Base == 0) text = record.Text;
  std::string shown;
  for (char c : text) shown += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  char kind[16];
  wsprintfA(kind, "%04X", static_cast<unsigned>(record.Opcode()));
  return "a record of kind " + std::string(kind) + " for " + (shown.empty() ? "(nothing)" : shown);
}

}  // namespace

void TDeinstall::Replay(const TUndoRecord& record, std::string& lastText, TReplayEnd& end) {
  if (!Replayable(record)) {
    if (Progress) Progress->Status("Skipping");
    return;
  }
  // Whatever the log says, nothing outside what an installation of this
  // product can have made is touched.
  if (!UndoRecordInFootprint(record, Context)) {
    if (Progress) Progress->Status("Skipping");
    Context.Outcome.Leave(SkippedRecordText(record, Context), lrSkipped);
    return;
  }
  const TUndoKindRule* rule = UndoKindRule(record.Opcode());
  if (rule && rule->ProgressText) lastText = rule->ProgressText;
  if (Progress) Progress->Status(lastText);
  // The entry is what the user starts a removal again from: it goes last,
  // and the parents of the destination after the destination.
  switch (rule ? rule->Time : rtInOrder) {
    case rtLast: end.Entry = true; return;
    case rtAfterFolders:
      end.Parents.push_back(record.Text);
      FRecordedFolders.push_back(CanonicalFolder(record.Text));
      return;
    case rtInOrder: break;
  }
  if (UndoRecordNames(record) == rnFolder) {
    std::string folder = UndoRecordPath(record, Context);
    FRecordedFolders.push_back(CanonicalFolder(folder));
    if (!LogPath.empty() && CanonicalFolder(folder) == CanonicalFolder(FolderOf(LogPath))) end.LogFolder = folder;
  }
  // One failing record does not end the replay.
  try {
    UndoRecordAction(record, Context);
  } catch (...) {
    Context.Outcome.Leave(SkippedRecordText(record, Context), lrNotRemoved, ERROR_NOT_ENOUGH_MEMORY);
  }
}

// The entry, then the log, then its folder and the parents the installation
// made: a removal cut short before the entry went can be started again from
// Add/Remove Programs on its log. A removal that could not remove something
// of the installation's keeps both, so that running it again finishes it.
void TDeinstall::Finish(const TReplayEnd& end) {
  try {
    if (end.Entry && !Context.Outcome.Incomplete()) {
      if (Progress) Progress->LastStep(lsEntry);
      UndoUninstallEntry(FLogUninstallKey, Context);
    }
    if (Context.Outcome.Incomplete() || end.LogFolder.empty()) return;
    if (Progress) Progress->LastStep(lsLog);
    // What the entry's command needs goes with it: the uninstaller (unless
    // it is the program that runs, which cannot delete itself), then the log.
    std::string uninstaller = JoinPath(end.LogFolder, UninstallerName);
    TStartedFile started = sfGone;
    if (CanonicalFolder(uninstaller) != CanonicalFolder(Context.RunningProgram)) {
      started = MoveStartedUninstaller(uninstaller, FAsideFolder, Context.Destination);
      if (started == sfNotWaiting) RemoveOwnedFile(uninstaller, Context.Destination, Context);
    }
    RemoveOwnedFile(LogPath, Context.Destination, Context);
    if (Progress) Progress->LastStep(lsFolders);
    if (!Contains(Context.KeptFolders, CanonicalFolder(end.LogFolder))) UndoFolder(end.LogFolder, Context);
    std::vector<std::string> parents = end.Parents;
    // The innermost first: each is empty only once the one inside it went.
    std::sort(parents.begin(), parents.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& parent : parents) UndoFolder(parent, Context);
    if (started == sfStays) LeaveToFinisher(uninstaller, end.LogFolder, parents);
  } catch (...) {
    Context.Outcome.Leave(LogPath, lrNotRemoved, ERROR_NOT_ENOUGH_MEMORY);
  }
}

// The started uninstaller, which could not be moved out, goes once it has
// ended: the finisher deletes it then, and the folders that stay only
// because of it, the log's first (the parents that the installation made
// are those above it), each holding nothing but the one inside it (never
// one that was there before, nor one of the machine's).
void TDeinstall::LeaveToFinisher(const std::string& file, const std::string& folder,
                                 const std::vector<std::string>& parents) {
  FLeftToFinisher = {folder, file, {}};
  std::string held = file;
  for (std::size_t i = 0; i <= parents.size(); ++i) {
    const std::string& each = i == 0 ? folder : parents[i - 1];
    if (Contains(Context.KeptFolders, CanonicalFolder(each)) || IsMachineFolder(each, Context.Run.Machine) ||
        !HoldsOnly(each, held))
      return;
    FLeftToFinisher.Folders.push_back(each);
    held = each;
  }
}

namespace {

// The files of the installation's own runs in its destination (the logs,
// the uninstaller, the list of what a removal left): never the user's.
bool IsOwnRunFile(const std::string& file, const std::string& canonicalDestination) {
  if (CanonicalFolder(FolderOf(file)) != canonicalDestination) return false;
  std::string name = LowerCase(file.substr(file.rfind('\\') + 1));
  for (const char* const* own = OwnRunFiles; *own; ++own)
    if (name == *own) return true;
  return false;
}

// A path in the form of the wide calls that reach beyond MAX_PATH:
// "\\?\C:\x", "\\?\UNC\server\share\x".
std::wstring LongForm(const std::string& path) {
  int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, path.c_str(), static_cast<int>(path.size()), &wide[0], n);
  if (wide.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + wide.substr(2);
  return L"\\\\?\\" + wide;
}

std::string AnsiName(const wchar_t* name) {
  int n = WideCharToMultiByte(CP_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(n > 1 ? n - 1 : 0), '\0');
  if (n > 1) WideCharToMultiByte(CP_ACP, 0, name, -1, &text[0], n, nullptr, nullptr);
  return text;
}

// What a listing below the destination finds.
struct TBelow {
  std::vector<std::string> Files, Links, EmptyFolders;
};

// Every file, link and empty folder below folder, as far as listing
// reaches, also beyond MAX_PATH (the wide calls with the long form); never
// through a link.
void ListBelow(const std::string& folder, TBelow& below, int depth) {
  if (depth > 64 || below.Files.size() > 100000) return;
  WIN32_FIND_DATAW entry;
  HANDLE found = FindFirstFileW((LongForm(folder) + L"\\*").c_str(), &entry);
  if (found == INVALID_HANDLE_VALUE) return;
  TFindHandle listing(found);
  bool any = false;
  do {
    if (!wcscmp(entry.cFileName, L".") || !wcscmp(entry.cFileName, L"..")) continue;
    any = true;
    std::string path = folder + "\\" + AnsiName(entry.cFileName);
    bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
      below.Links.push_back(path);
    else if (isFolder)
      ListBelow(path, below, depth + 1);
    else
      below.Files.push_back(path);
  } while (FindNextFileW(listing.Get(), &entry));
  if (!any && depth > 0) below.EmptyFolders.push_back(folder);
}

}  // namespace

// What stays in the destination that no record named: the user's files,
// and the folders of the installation's that hold them.
void TDeinstall::ListWhatIsLeft() {
  const std::string& destination = Context.Destination;
  DWORD attributes = destination.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(destination.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  TBelow below;
  ListBelow(destination, below, 0);
  std::string running = CanonicalFolder(Context.RunningProgram);
  std::string log = CanonicalFolder(LogPath);
  std::string canonicalDestination = CanonicalFolder(destination);
  const TChangeRoot root = ChangeRootOf(Context.Run, destination);
  for (const std::string& link : below.Links)
    if (!Context.Outcome.Lists(link)) Context.Outcome.Leave(link, lrLink);
  for (const std::string& file : below.Files) {
    std::string canonical = CanonicalFolder(file);
    if (canonical == running || canonical == log || IsOwnRunFile(file, canonicalDestination)) continue;
    if (Context.Outcome.Lists(file)) continue;
    bool link = file.size() <= MaxPathLength && ListedFileLeadsElsewhere(root, file);
    Context.Outcome.Leave(file, link ? lrLink : lrNotInstalled);
  }
  for (const std::string& folder : below.EmptyFolders) {
    std::string canonical = CanonicalFolder(folder);
    if (!Contains(Context.KeptFolders, canonical) && !Context.Outcome.Lists(folder))
      Context.Outcome.Leave(folder + "\\", lrNotInstalled);
  }
}

void TDeinstall::NoteOwnFoldersLeft() {
  // The installation's folders that stay for the user's files (and the
  // parents it made above them): a new installation into the same place
  // takes them over.
  for (const std::string& folder : FRecordedFolders) {
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !Contains(Context.KeptFolders, folder) && !Contains(FOwnFoldersLeft, folder))
      FOwnFoldersLeft.push_back(folder);
  }
}

std::string LeftLine(const TLeftThing& thing) {
  switch (thing.Reason) {
    case lrNotInstalled: return thing.What + " - not installed by Setup, kept";
    case lrSkipped: return thing.What + " - skipped: not something Setup can have made";
    case lrAtRestart: return thing.What + " - in use, deleted when Windows restarts";
    case lrNotRemoved: return thing.What + " - could not be removed: " + SystemMessage(thing.Error);
    case lrLink: return thing.What + " - link, kept";
    case lrShared: return thing.What + " - shared with other programs, kept while they use it";
  }
  return thing.What;
}

std::string LeftSummary(const TRemovalOutcome& outcome, std::size_t maxLines) {
  const std::vector<TLeftThing>& things = outcome.Things();
  if (things.empty()) return std::string();
  std::string text;
  for (std::size_t i = 0; i < things.size() && i < maxLines; ++i) text += LeftLine(things[i]) + "\r\n";
  if (things.size() > maxLines) text += "and " + std::to_string(things.size() - maxLines) + " more\r\n";
  return text;
}

std::string TDeinstall::WriteLeftList() const {
  if (Context.Outcome.Empty()) return std::string();
  std::string folder = FolderOf(LogPath);
  DWORD attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(folder.c_str());
  std::string besideLog = JoinPath(folder, UninstallLeftName);
  // Never written through a link that a list or its staging file was
  // replaced with, nor into a folder that the finisher removes.
  bool beside = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                FLeftToFinisher.Folders.empty() &&
                !Context.Outcome.Lists(folder) && LeadsInside(folder, besideLog) &&
                LeadsInside(folder, StagingPath(besideLog));
  std::string path = beside ? besideLog : JoinPath(FixedFolder(bfTemp), UninstallLeftName);
  std::string text;
  for (const TLeftThing& thing : Context.Outcome.Things()) text += LeftLine(thing) + "\r\n";
  return ReplaceFileContent(path, text) == 0 ? path : std::string();
}
