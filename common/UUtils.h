// The helpers that every file, folder and registry operation of both
// programs goes through: base folders, path joining, folder creation and
// removal, payload resources, file versions, and the registry.
//
// None of them shows or logs anything; each reports through its result and
// releases everything it acquired before it returns.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// ---- Folders and payload ------------------------------------------------

// folder + relative with exactly the separator rules of the install script:
// no "\" is added when folder ends with one, when relative is empty or when
// relative begins with one; an empty folder gives relative unchanged.
std::string JoinPath(const std::string& folder, const std::string& relative);

// Both separators of a path's steps: '\' and '/'.
inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The full path of path as GetFullPathName gives it (relative to the current
// folder, "." and ".." resolved); empty when it fails or is longer than
// 2 * MAX_PATH.
std::string FullPathName(const std::string& path);

// The length of the root of a full path: "c:\" is 3, "\\server\share" its
// whole length; 0 when the path has neither form.
std::size_t PathRootLength(const std::string& full);

// The folder a path names, in the form the comparison needs: full, with its
// "." and ".." steps resolved, in its long form where the folder exists,
// without the separators, dots and blanks that Windows drops from a path's
// end (a drive root keeps its "C:\"), lower-cased. Empty when the path cannot
// be resolved.
std::string CanonicalFolder(const std::string& path);

// Creates a folder with all missing parents ('\' and '/' separate). Returns 0
// or the Win32 error of the first folder that could not be created;
// ERROR_FILENAME_EXCED_RANGE for a path longer than MaxPathLength.
DWORD ForceDirectories(const std::string& path);

// Error bits of DeleteTree, ORed together.
enum : DWORD {
  dtFileNotDeleted = 0x80000002,
  dtListingNotClosed = 0x80000004,
  dtFolderNotRemoved = 0x80000008,
  dtLookupNotClosed = 0x80000010,
  dtFolderMissing = 0x80000020,
};

// Deletes everything inside folder and, unless keepFolder, the folder
// itself. Never descends into a folder that is a reparse point (junction or
// symbolic link): such a folder stays as it is, reported as not removed.
// Refuses an empty path and a drive's root (dtFolderNotRemoved, nothing
// deleted).
DWORD DeleteTree(const std::string& folder, bool keepFolder);

// Writes payload resource number n (type "ZORVANE") of the program's own
// module to path, replacing an existing file, in one write straight from the
// resource. A write that fails leaves no file under that name; a name that
// is a hard link of another file is replaced as a name, the other names
// keeping their content. Returns 0 or a Win32 error.
DWORD ExtractResource(int32_t n, const std::string& path);

// The product version of a file's version information, as its two 32-bit
// halves; false when the file has none.
bool GetFileVersion(const std::string& path, DWORD& mostSignificant, DWORD& leastSignificant);

// Both versions of a file's version information, each as one number whose
// higher half is the most significant 32 bits, so that a later version is
// the greater number.
struct TFileVersions {
  uint64_t Product = 0;
  uint64_t File = 0;
};
// False when the file has no version information.
bool GetFileVersions(const std::string& path, TFileVersions& versions);

// ---- Links (ULinks.cpp) -------------------------------------------------------
//
// The text of a path does not always say where the file system takes it: a
// junction, a symbolic link or a mount point on the way leads elsewhere
// (under Wine a Unix symbolic link, which for a file shows no attribute at
// all, and through which DeleteFileA deletes the file it leads to). Before
// either program writes, clears, renames or deletes anything below a folder
// of its own (the destination, an IDE's help folder), it makes sure that the
// path leads inside that folder.

// GetFinalPathNameByHandleW, which Windows has since Vista (and Wine),
// looked up at run time; null where Windows lacks it. The wide one: Wine's
// ANSI one asks the wide one twice (once for the length), and a removal
// that lists many files asks once per file.
using TFinalPathFunction = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
TFinalPathFunction FinalPathFunction();

// Where an existing file or folder really is, as finalPath tells it of a
// handle opened on it (folders too), in the plain form "C:\x" or
// "\\server\share\x"; empty when it cannot be opened or finalPath is null.
std::string FinalPathName(const std::string& path, TFinalPathFunction finalPath = FinalPathFunction());

// Where path really leads: its final path, or for a path that does not
// exist yet its nearest existing folder's followed by the rest of the
// path; empty when that cannot be told.
std::string RealPath(const std::string& path, TFinalPathFunction finalPath = FinalPathFunction());

// Whether a change at path (root itself, or a path inside it) reaches what
// its text names: no step of path below root is a reparse point or a name
// that is there but cannot be looked at; and, where finalPath tells final
// paths, path (or its nearest existing folder, for one that does not exist
// yet) really lies inside the real place of root. A hard link is a name of
// its own and passes. When it does not, link is the step that leads
// elsewhere (the path itself when it is not inside root at all).
bool LeadsInside(const std::string& root, const std::string& path, std::string* link = nullptr,
                 TFinalPathFunction finalPath = FinalPathFunction());

// A folder that changes are checked against (LeadsInside), with its full
// path and its real place found once: a run checks every change below its
// folders, and neither changes while it runs. A link put in the folder's
// place afterwards leads elsewhere than the real place found here, so every
// check after it refuses.
struct TChangeRoot {
  TChangeRoot() = default;
  explicit TChangeRoot(const std::string& root, TFinalPathFunction finalPath = FinalPathFunction());
  std::string Root;  // as given
  std::string Full;  // its full path; empty when it has none
  std::string Real;  // its real place; empty when it cannot be told
  TFinalPathFunction FinalPath = nullptr;
};
// LeadsInside of root's folder, with what was found of it once.
bool LeadsInside(const TChangeRoot& root, const std::string& path, std::string* link = nullptr);

// Whether file, which a listing of root's folder found as a plain file
// (every folder on its way listed as a plain folder too), leads elsewhere
// all the same: the answer of LeadsInside, with the one open of the file
// that its final path needs; the steps' attributes are the listing's. What
// cannot be opened is judged by LeadsInside's whole walk.
bool ListedFileLeadsElsewhere(const TChangeRoot& root, const std::string& file);

// The code of a change refused because its path leads elsewhere
// (ERROR_REPARSE_POINT_ENCOUNTERED of later Windows versions).
constexpr DWORD ErrorLeadsElsewhere = 4395;

// A file created anew (replacing one of that name) in folder, for writing
// only, never through a link that the name or a step of its way was
// replaced with: INVALID_HANDLE_VALUE with ErrorLeadsElsewhere as the last
// error then. The logs of a run are created so.
HANDLE CreateFileInside(const std::string& folder, const std::string& name);

// Whether every step of a path is a name that Windows holds as it is
// written: no control character, none of < > : " | ? * (but the colon of a
// drive letter), and no step that ends with a blank or a dot, which Windows
// drops, so that the path would name another file ("." and ".." are steps
// that the full path resolves, not names).
bool IsHoldablePath(const std::string& path);

// ---- Whole files -------------------------------------------------------------

// The whole content of a file just opened, from its start; content holds
// what could be read. 0, or the Win32 error (ERROR_HANDLE_EOF when fewer
// bytes came than the file's size).
DWORD ReadOpenFile(HANDLE file, std::string& content);
// Opens a file for reading, not shared, and reads it whole. 0 or the Win32
// error (ERROR_FILE_NOT_FOUND for a file that is not there).
DWORD ReadWholeFile(const std::string& path, std::string& content);
// Writes all bytes; a write that comes up short counts as ERROR_DISK_FULL.
DWORD WriteAll(HANDLE file, const void* data, std::size_t size);
// Cuts an open file back to size bytes (what a failed write added goes);
// false when it could not.
bool TruncateFile(HANDLE file, std::size_t size);

// What StagingPath adds to a target's name.
inline constexpr char StagingSuffix[] = ".zvnew";
// The one name beside target under which a new content of target is written
// before it replaces target. It is always the same for one target, so that a
// run cut short between the two steps leaves at most this one file behind,
// which the next write of that target (or a removal) takes away.
std::string StagingPath(const std::string& target);

// Gives target a new content, whole or not at all: write fills the staging
// file (0 or a Win32 error), which is flushed to the disk and then moved over
// target in one step. A target that exists but cannot be opened for writing
// without sharing (another program holds it, or it is read-only) is left
// alone, as a rewrite in place would have been. On failure target keeps every
// byte and no staging file remains. 0 or the Win32 error.
DWORD WriteFileStaged(const std::string& target, const std::function<DWORD(HANDLE)>& write);
// The same with the new content given whole.
DWORD ReplaceFileContent(const std::string& target, const std::string& content);
// Deletes a file of the program's own that an earlier run left (an outcome
// file in the temporary-files folder), when it is a plain file there: never
// a folder, and never through a link, which would delete what it leads to.
void DeleteOwnStaleFile(const std::string& path);
// Copies from over to the same way: into the staging name, then moved.
DWORD CopyFileStaged(const std::string& from, const std::string& to);
// For a target that another program holds open: the copy is written under
// the staging name and scheduled to replace target at the next restart
// (MoveFileExA with MOVEFILE_DELAY_UNTIL_REBOOT), target stays as it is
// until then. Windows carries the rename out before any program can load
// the file again. 0 or the Win32 error; on failure no staging file remains.
DWORD CopyFileAtRestart(const std::string& from, const std::string& to);
// The same for payload resource n written to a path that another program
// holds open: written under the staging name, which replaces path at the
// next restart.
DWORD ExtractResourceAtRestart(int32_t n, const std::string& path);

// Gives a folder the rights that Program Files has: the system and the
// administrators full control, the users read and execute, nothing
// inherited from its parent (where every user may be allowed to write, as on
// a drive's root). Its files and subfolders inherit them. 0 or the error.
DWORD SetProgramFilesRights(const std::string& folder);

// ---- Loading system DLLs --------------------------------------------------

// Restricts the DLL search of the process to the system folder where Windows
// offers it (SetDefaultDllDirectories); the first call of both programs.
void HardenDllSearch();

// Loads a DLL of the system folder, never one that lies beside the program.
HMODULE LoadSystemLibrary(const char* name);

// InitCommonControls of the system's comctl32.dll, loaded explicitly so that
// the program's import table names no DLL outside the KnownDLLs.
void InitCommonControlsFromSystem();

// ---- Registry -------------------------------------------------------------

// dwPlatformId of GetVersionExA (2 = NT family, 1 = Windows 95/98/Me); 0
// when Windows does not tell. Asked at each use: no start-up code runs
// before the program's own.
DWORD PlatformId();

bool ReadRegString(HKEY root, const std::string& key, const std::string& name, std::string& text);
bool ReadRegDword(HKEY root, const std::string& key, const std::string& name, DWORD& value);
bool WriteRegString(HKEY root, const std::string& key, const std::string& name, const std::string& text);
bool WriteRegDword(HKEY root, const std::string& key, const std::string& name, DWORD value);
bool CreateRegKey(HKEY root, const std::string& key);
bool DeleteRegValue(HKEY root, const std::string& key, const std::string& name);
// Removes every subkey of an open key, keeping the key itself.
void DeleteRegSubKeys(HKEY key);
// Whether a key exists and holds neither subkeys nor values.
bool IsEmptyRegKey(HKEY root, const std::string& key);
// Removes a key with its subtree, then each ancestor that held nothing else,
// up to (not including) the ancestor keep when one is given; false when the
// key could not be opened.
bool DeleteRegKeyTree(HKEY root, const std::string& key, const std::string& keep = std::string());
// Removes each ancestor of key that holds nothing at all, nearest first, up
// to (not including) a first-level key or keep: what DeleteRegKeyTree
// prunes after the key went.
void DeleteEmptyRegParents(HKEY root, const std::string& key, const std::string& keep = std::string());

// Windows' shared-file counts: the number of programs that use a file in a
// shared folder (the system folder), a REG_DWORD named by the file's full
// path, in the registry view of this 32-bit program (where 32-bit programs'
// counts go on 64-bit Windows too).
inline constexpr char SharedDllsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
// The count of file; false when it has none.
bool ReadSharedCount(const std::string& file, DWORD& count);
// Sets the count of file, or deletes it for 0; false when it could not.
bool WriteSharedCount(const std::string& file, DWORD count);

// ---- Text -----------------------------------------------------------------

// 1-based position of the first occurrence of pattern in text, compared byte
// for byte; 0 if none or if either is empty.
std::size_t FindText(const std::string& text, const std::string& pattern);
// 1-based position of the last occurrence of c in text; 0 if none.
std::size_t LastCharPos(const std::string& text, char c);
// The part of a path before its last backslash, the folder it lies in;
// empty when the path has no backslash.
std::string FolderOf(const std::string& path);
// A copy lower-cased with CharLowerA, as the case-insensitive searches need.
std::string LowerCase(std::string text);
// text with its first character turned to upper case if it is a..z.
std::string CapitaliseFirst(std::string text);
// The system's text for a Win32 error, without its line break; the number
// when the system has none.
std::string SystemMessage(DWORD error);

// ---- Command line ---------------------------------------------------------

// The arguments of a command line after the program name: split at blanks
// and tabs; a double quote opens or closes a stretch in which blanks belong
// to the argument, and the quote characters themselves are dropped.
std::vector<std::string> CommandLineArguments(const char* commandLine);
