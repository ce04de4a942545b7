// The undo actions: one per record kind, each reversing one change of the
// install script. Every action does what it can and returns 0; a missing
// file, folder, key or value, a file in use, a text that is not there leave
// things as they are.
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
#pragma once

#include <cstdint>
#include <string>

#include "undo/UUndoLog.h"

// 0x4009: makes the record's Value the current product.
int32_t UndoSelectProduct(const TUndoRecord& record);
// 0x000B, 0x8002, 0x8010, 0x8014: deletes the file.
int32_t UndoFile(const TUndoRecord& record);
// 0x8001: deletes the folder with everything in it (UndoFolder). A keepFile
// inside the folder (the undo log being replayed) is kept, and with it the
// folder: the engine deletes both at the very end, so that a removal cut
// short still finds its log when it is run again.
int32_t UndoDirectory(const TUndoRecord& record, const std::string& keepFile = std::string());
// Deletes a folder with everything in it, unless it is a drive root, one of
// Windows' own folders or an installed IDE's root folder or a parent of one
// (USystemFolders): such a folder is left, with what the installation made
// inside it removed by its own records.
void UndoFolder(const std::string& folder);
// The path of a record: its Text joined to the folder of its Base; empty when
// it names nothing.
std::string UndoRecordPath(const TUndoRecord& record);
// 0x000C: deletes the help file's value of the Windows help registration.
int32_t UndoHelpRegistration(const TUndoRecord& record);
// 0x000F: deletes the key (root key = the record's Value) with its subtree
// and the ancestors that become empty; when the key is gone already (a
// removal run again), the ancestors that hold nothing at all go, as they
// would have with it. Nothing for a text that names no key below a first-level key
// (IsKeyBelowFirstLevel).
int32_t UndoRegKey(const TUndoRecord& record);
// 0x8012: deletes the Add/Remove Programs entry uninstallKey as UndoRegKey
// deletes a key, but never Windows' own list of the entries; nothing unless
// uninstallKey is one plain key name (IsPlainKeyName). The record's own text
// is not used.
int32_t UndoUninstallEntry(const std::string& uninstallKey);
// 0x000A, 0x0019: removes the first occurrence of the record's text (letter
// case ignored) from help-file slot Value of the current IDE. It also
// deletes what a rewrite cut short leaves beside any of the IDE's help-file
// slots 1..3, the removal's own or the setup program's: the staging file of
// that slot (StagingPath), by its exact name.
int32_t UndoAppendText(const TUndoRecord& record);
// 0x0015: removes the folder from the current IDE's library search path.
int32_t UndoSearchPath(const TUndoRecord& record);
// 0x0008: removes the package's Known Packages value of the current IDE and
// its folder from the search path.
int32_t UndoPackage(const TUndoRecord& record);

// Whether the record can be acted on as it stands: its text holds no NUL
// byte, a key record's text names a key below its root, and the record of
// the Add/Remove Programs entry has one plain key name to delete
// (uninstallKey). Every record of a log that the setup program writes can.
bool UndoRecordTakenWhole(const TUndoRecord& record, const std::string& uninstallKey);
// A key path that names a key below a first-level key (Software\X, not
// Software): no NUL byte, and at least two names. The root key itself or
// one of its first-level keys would take every program's keys with it.
bool IsKeyBelowFirstLevel(const std::string& key);
// One key name, not a path: not empty, no backslash, no control character
// (NUL included).
bool IsPlainKeyName(const std::string& name);

// Carries out the record's action, unless UndoRecordTakenWhole refuses it;
// records of any other opcode have none. keepFile: see UndoDirectory.
int32_t UndoRecordAction(const TUndoRecord& record, const std::string& uninstallKey,
                         const std::string& keepFile = std::string());

// The status text that the replay shows for a record of this opcode; null
// for the opcodes without one (the replay then shows its last text again).
const char* UndoProgressText(uint16_t opcode);

// value with the first entry equal to folder (letter case ignored) removed,
// together with the ";" after it, or the one before it when it was the last
// entry. False, value unchanged, when no entry equals folder.
bool RemoveSearchPathEntry(std::string& value, const std::string& folder);
