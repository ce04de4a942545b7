// The setup program's switches.
#pragma once

#include <string>
#include <vector>

// Set once from the command line before anything else, never changed.
extern bool CopyOnly;        // /C: the runner does only file and control items
extern bool EnableControls;  // /E: recorded; nothing reads it
extern bool ShowParameters;  // /? or /H: show the parameter description
extern bool ExtractOnly;     // /X: extract the payload into the current folder

// Examines every argument in order. A switch is exactly two characters, the
// first '-', '/' or '\'; each switch sets all four flags anew from its
// letter, so the last one decides and an unknown letter clears them all.
void ParseCommandLine(const std::vector<std::string>& arguments);

// The text of the parameter description box.
extern const char ParametersDescription[];
