// The undo actions: one per record kind, each reversing one change of the
// install script, and the check that keeps a record from acting outside
// what an installation of this product can have made.
//
// The removal takes only what the installation owns: the files it wrote or
// built (each named by its own record), then each folder it made, and that
// only when nothing is left in it; a folder that was there before the
// installation stays. A file the user added stays, with its folders.
//
// The path of a record is its Text joined to the folder of its Base. A
// record whose Base names a folder that cannot be found (an IDE folder while
// no IDE is current, an empty destination folder) is skipped rather than
// taken relative to the current directory, and so is a record whose path
// comes out empty.
//
// A record is taken whole or not at all (UndoRecordTakenWhole): a text that
// holds a NUL byte would reach Win32 cut at the NUL, a shorter path than the
// record names, and a key text that names no key below its root would name
// the root key itself. Such a record is skipped, never acted on in part.
//
// Every action acts for one replay, whose context it is handed: the log's
// destination and the current IDE are the context's, never the process's.
// It returns 0 or the Win32 error that kept it from its change, and notes in
// the context what it left and why. A missing file,
// folder, key or value, a text that is not there count as done.
#pragma once

#include <windows.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ide/URunContext.h"
#include "undo/UUndoLog.h"

// Why a removal left something.
enum TLeftReason {
  lrNotInstalled,  // a file or folder that the installation did not make: the user's
  lrSkipped,       // a record outside what an installation can have made
  lrAtRestart,     // in use: deleted at the next restart
  lrNotRemoved,    // could neither be removed nor scheduled; a second run finishes it
  lrLink,          // a link on the way of a change: it stays, and what it leads to
  lrShared,        // a shared file of the system folder that other programs still use
};

struct TLeftThing {
  std::string What;  // a path, or a description of a key, value or text
  TLeftReason Reason;
  DWORD Error;  // lrNotRemoved: the system's error
};

// What a removal left, in the order it met them.
class TRemovalOutcome {
public:
  void Leave(const std::string& what, TLeftReason reason, DWORD error = 0);
  const std::vector<TLeftThing>& Things() const { return FThings; }
  bool Empty() const { return FThings.empty(); }
  // A file or folder waits for the next restart.
  bool RestartNeeded() const { return Has(lrAtRestart); }
  // Something of the installation's could not be removed: the removal keeps
  // its Add/Remove Programs entry and its log, so that running it again
  // finishes the job.
  bool Incomplete() const { return Has(lrNotRemoved); }
  // Whether path (compared canonically) is listed already.
  bool Lists(const std::string& path) const;
  // Whether path (compared canonically) waits for the next restart.
  bool WaitsForRestart(const std::string& path) const;
  bool Has(TLeftReason reason) const;

private:
  std::vector<TLeftThing> FThings;
  // The canonical form of every thing listed, and of those that wait for
  // the next restart, each made once, when it is left: a removal that
  // leaves many files asks of each whether it is listed, and must not
  // search the whole list every time.
  std::set<std::string> FListed, FAtRestart;
};

// What the undo actions need besides their record: the replay's state.
struct TUndoContext {
  // The replay's run state: RootPath is the folder the log records,
  // CurrentProduct the IDE of the block being replayed (siSelectProduct),
  // and the machine the one the replay was handed.
  TRunContext Run;
  // The user profile that the package and search-path records act on, as
  // the last urSelectProfile record named it; empty for the current user.
  std::string Profile;
  // The log's destination folder when it passes the folder rules and holds
  // the log; empty when it does not, and then no record acts on a file or a
  // folder.
  std::string Destination;
  std::string LogPath;         // the log being replayed, deleted by the engine last
  std::string UninstallKey;    // the fact ufUninstallKey
  std::string RunningProgram;  // this program's own file, which it cannot delete
  // The folders that existed before the installation (urFolderExisted),
  // canonical: never removed.
  std::vector<std::string> KeptFolders;
  // The log records which registry keys the installation made
  // (urKeyMade): those records remove them, and a key's own record prunes
  // no parent above it.
  bool KeysMadeRecorded = false;
  // Where the record being replayed begins in the log, for an action that
  // marks it done there.
  std::size_t RecordOffset = 0;
  // The shared files whose count this replay lowered and that other users
  // keep so far: listed at the end unless a later record's reference was
  // the last.
  std::vector<std::string> SharedKept;
  TRemovalOutcome Outcome;
};

// The list of what a removal left, beside the log.
inline constexpr char UninstallLeftName[] = "uninst-left.txt";
// The uninstaller in the destination folder, which the Add/Remove Programs
// entry starts: it goes with the entry and the log, when the removal is
// finished.
inline constexpr char UninstallerName[] = "unqnw.exe";
// The uninstaller that started a removal from the installation's folder,
// moved into the folder of the copy that runs the removal, where it waits
// for the next restart.
inline constexpr char MovedUninstallerName[] = "started-unqnw.exe";

// The files of the installation's own runs in its destination folder, which
// no record names: the uninstaller and the install log (the undo log is the
// engine's to delete last) and the list of what a removal left.
extern const char* const OwnRunFiles[];

// 0x4009: makes the record's Value the context's current product.
int32_t UndoSelectProduct(const TUndoRecord& record, TUndoContext& context);
// 0x401D (urSelectProfile): the records after it act on the profile it
// names.
int32_t UndoSelectProfile(const TUndoRecord& record, TUndoContext& context);
// 0x000B, 0x0013, 0x8002, 0x8010, 0x8014: deletes the file, its read-only
// attribute cleared first; one in use is deleted at the next restart. The
// change stays inside the destination (a help cache: inside the IDE's help
// folder).
int32_t UndoFile(const TUndoRecord& record, TUndoContext& context);
// 0x8001: removes the folder when it is empty, unless it was there before
// the installation (context's KeptFolders). The record of the destination
// itself (empty text, Base 3) first deletes the files of the installation's
// own runs there (OwnRunFiles, but the uninstaller, which the engine deletes
// with the entry, and never the running program).
int32_t UndoDirectory(const TUndoRecord& record, TUndoContext& context);
// Removes a folder that is empty, never a drive root, one of Windows' own
// folders, a known folder or an installed IDE's folder or a parent of one,
// never a link nor a folder of the destination that a link on its way
// takes elsewhere (listed); one that holds nothing but files waiting for the
// next restart waits with them. 0 when it is gone or held by the user's
// files (which the engine lists), otherwise the error.
int32_t UndoFolder(const std::string& folder, TUndoContext& context);
// Deletes a file that the installation owns (see UndoFile), when the change
// stays inside root (LeadsInside): a link on its way is left, with what it
// leads to, and listed. A file taken once already (listed) is not taken
// again.
int32_t RemoveOwnedFile(const std::string& path, const std::string& root, TUndoContext& context);
// The path of a record: its Text joined to the folder of its Base in the
// context's run; empty when it names nothing.
std::string UndoRecordPath(const TUndoRecord& record, const TUndoContext& context);
// 0x000C: deletes the help file's value of the Windows help registration.
int32_t UndoHelpRegistration(const TUndoRecord& record, TUndoContext& context);
// 0x000F: deletes the key (root key = the record's Value) with its subtree
// and the ancestors that become empty; when the key is gone already (a
// removal run again), the ancestors that hold nothing at all go, as they
// would have with it. Nothing for a text that names no key below a first-level key
// (IsKeyBelowFirstLevel).
int32_t UndoRegKey(const TUndoRecord& record, TUndoContext& context);
// 0x8012: deletes the Add/Remove Programs entry uninstallKey as UndoRegKey
// deletes a key, but never Windows' own list of the entries; nothing unless
// uninstallKey is one plain key name (IsPlainKeyName). The record's own text
// is not used.
int32_t UndoUninstallEntry(const std::string& uninstallKey, TUndoContext& context);
// 0x000A, 0x0019: removes the first occurrence of the record's text (letter
// case ignored) from help-file slot Value of the current IDE. It also
// deletes what a rewrite cut short leaves beside any of the IDE's help-file
// slots 1..3, the removal's own or the setup program's: the staging file of
// that slot (StagingPath), by its exact name. Nothing is changed through a
// link on the way of the help file or its staging file (listed).
int32_t UndoAppendText(const TUndoRecord& record, TUndoContext& context);
// 0x8022 (urKeyMade): deletes the key that the installation made when it
// holds nothing (its values and subkeys gone with their records).
int32_t UndoKeyMade(const TUndoRecord& record, TUndoContext& context);
// 0x8023 (urKeywordLines): takes exactly the recorded lines out of the
// current IDE's keyword file, one whole line each, through its staging file;
// every other line, one that somebody added since among them, stays.
int32_t UndoKeywordLines(const TUndoRecord& record, TUndoContext& context);
// 0x8024 (urSharedFile): marks the record done in the log, then gives this
// installation's reference back to the shared-file counts; at no user left
// the count goes and the file is deleted (at the next restart when in use),
// and a file that was there without a count gets none again and stays.
int32_t UndoSharedFile(const TUndoRecord& record, TUndoContext& context);
// 0x0015: removes the folder from the current IDE's library search path.
int32_t UndoSearchPath(const TUndoRecord& record, TUndoContext& context);
// 0x0008: removes the package's Known Packages value of the current IDE and
// its folder from the search path.
int32_t UndoPackage(const TUndoRecord& record, TUndoContext& context);

// Whether the record can be acted on as it stands: its text holds no NUL
// byte, a key record's text names a key below its root, and the record of
// the Add/Remove Programs entry has one plain key name to delete
// (uninstallKey). Every record of a log that the setup program writes can.
bool UndoRecordTakenWhole(const TUndoRecord& record, const std::string& uninstallKey);
// Whether the record names only what an installation of this product can
// have made: files and folders inside the context's destination (parents of
// it for urParentFolder), the help caches in the current IDE's help folder,
// each a name that Windows can hold (IsHoldablePath) within the longest
// path, so that every such record can be carried out; the product's own key
// (while its product record names no other destination) and Add/Remove
// Programs entry (the one that names this log), Known Packages values and
// search-path entries inside the destination, the two help texts that the
// script appends, and the Windows help values of the product's help files
// that name a folder inside the destination. Records without an action pass.
bool UndoRecordInFootprint(const TUndoRecord& record, const TUndoContext& context);
// A key path that names a key below a first-level key (Software\X, not
// Software): no NUL byte, and at least two names. The root key itself or
// one of its first-level keys would take every program's keys with it.
bool IsKeyBelowFirstLevel(const std::string& key);
// One key name, not a path: not empty, no backslash, no control character
// (NUL included).
bool IsPlainKeyName(const std::string& name);

// When the replay carries out a record's action.
enum TReplayTime {
  rtInOrder,       // where the replay meets it
  rtLast,          // the Add/Remove Programs entry: after every other record
  rtAfterFolders,  // a parent of the destination: after the destination, innermost first
};

// What a record names, as the engine reads a log besides replaying it.
enum TRecordNames : uint8_t {
  rnNothing,
  rnFact,        // a fact of the installation (the log's head)
  rnIde,         // the IDE that the records after it belong to
  rnFile,        // a file: its path (UndoRecordPath)
  rnFolder,      // a folder that the installation made: its path
  rnKeptFolder,  // a folder that was there before: gathered before the replay, never removed
  rnParent,      // a parent of the destination that the installation made: its text
  rnHelpFile,    // a text in the help file of its slot (Value) of the current IDE
};

// Whether the uninstaller's dialog gives a record's replay time of its own,
// so that the user can follow the removal step by step.
enum TPace : uint8_t {
  pcNone,  // part of another record's step: the files and packages inside a folder, the selections, the marks
  pcStep,  // a step of its own: a folder, a package, a search path, a help text or value, a key, the entry
};

// What the removal does with the records of one kind: one row for every
// opcode (ScriptOpcodes) and for every kind of UndoOnlyKinds, in UnDo.cpp.
// A kind that has no row (one of a later version) is passed over as a row
// of nulls would have it.
struct TUndoKindRule {
  uint16_t Kind;
  // Reverses the change; null for a kind without one.
  int32_t (*Action)(const TUndoRecord& record, TUndoContext& context);
  // The replay's status text; null keeps the last one shown.
  const char* ProgressText;
  // UndoRecordInFootprint; null: the record reaches nothing outside.
  bool (*InFootprint)(const TUndoRecord& record, const TUndoContext& context);
  // UndoRecordTakenWhole beyond the text's NUL check; null: nothing more.
  bool (*TakenWhole)(const TUndoRecord& record, const std::string& uninstallKey);
  TReplayTime Time;
  TRecordNames Names;
  TPace Pace;
};
extern const TUndoKindRule UndoKindRules[];
extern const std::size_t UndoKindRuleCount;
// The row of a record kind (an opcode); null when it has none.
const TUndoKindRule* UndoKindRule(uint16_t kind);

// What the record names (its kind's row); rnNothing for a kind without one.
TRecordNames UndoRecordNames(const TUndoRecord& record);
// Whether the record is a step of its own for the user who watches (its
// kind's row); a kind without one is not.
bool UndoRecordIsStep(const TUndoRecord& record);

// Carries out the record's action, unless UndoRecordTakenWhole refuses it;
// records of a kind without one do nothing. 0 or the action's error.
int32_t UndoRecordAction(const TUndoRecord& record, TUndoContext& context);

// value with the first entry equal to folder (letter case ignored) removed,
// together with the ";" after it, or the one before it when it was the last
// entry. False, value unchanged, when no entry equals folder.
bool RemoveSearchPathEntry(std::string& value, const std::string& folder);
