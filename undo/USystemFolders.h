// The folders that the replay never removes with their content: a drive's
// root folder, Windows' own folders (Windows, system, Program Files, the
// temp folder, the user profile folders) and every folder that holds one of
// them. A user who chose C:\ or C:\Program Files as the destination must not
// lose everything there at uninstall.
#pragma once

#include <string>

// The folder a path names, in the form the comparison needs: full, with its
// "." and ".." steps resolved, in its long form where the folder exists,
// without the separators, dots and blanks that Windows drops from a path's
// end (a drive root keeps its "C:\"), lower-cased. Empty when the path cannot
// be resolved.
std::string CanonicalFolder(const std::string& path);

// Whether folder is a drive root (also \\server\share), one of Windows' own
// folders or a parent of one; also true when it cannot be resolved.
bool IsProtectedFolder(const std::string& folder);

// Whether folder is the root folder of an installed Borland IDE (as
// DetectProducts last found them) or holds one: a folder that neither the
// installation may clear nor its removal delete with its content.
bool HoldsIdeFolder(const std::string& folder);

// Whether path (a file or a folder) lies inside folder, at any depth; false
// when either cannot be resolved.
bool FolderHolds(const std::string& folder, const std::string& path);
