/*
 * Turns the argument list into global settings. ParseCommandLine sends two-character switches to
 * the four mode flags and the rest to ParseUnattendedSwitch, which fills Unattended through
 * HasName. Values from the last call stay in these globals, so parsing must come before any
 * reading of them.
 */
#include "setup/UCommandLine.h"

bool CopyOnly = false;
bool EnableControls = false;
bool ShowParameters = false;
bool ExtractOnly = false;
TUnattendedSwitches Unattended;

const char ParametersDescription[] =
    "Quorvelworks setup parameters description:\r\n"
    "  /C - Copy files only. No package,help registration;\r\n"
    "  /E - Enable controls even if previous version installed;\r\n"
    "  /X - Extract files to the current directory. No dialog. No package,help registration;\r\n"
    "  /? - Parameters description.";

namespace {

char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether argument begins with '/', '-' or '\' and then name, in any letter
// case; what follows the name is left in rest.
bool HasName(const std::string& argument, const char* name, std::string& rest) {
  if (argument.empty() || (argument[0] != '/' && argument[0] != '-' && argument[0] != '\\')) return false;
  std::size_t i = 1;
  // Only the argument is upper-cased, so name must be passed in capitals. For "/dir=C:\Pkg" and
  // "DIR=", i ends at 5 and rest is "C:\Pkg", its case kept.
  for (; *name; ++name, ++i)
    if (i >= argument.size() || UpperCase(argument[i]) != *name) return false;
  rest = argument.substr(i);
  return true;
}

void ParseUnattendedSwitch(const std::string& argument) {
  std::string rest;
  // The empty rest demands a whole-word match: "/SILENTX" falls through to Unknown.
  if (HasName(argument, "SILENT", rest) && rest.empty()) {
    Unattended.Silent = true;
  } else if (HasName(argument, "DIR=", rest)) {
    // Set even for a bare "/DIR=", which tells an empty value from an absent switch.
    Unattended.HasFolder = true;
    Unattended.Folder = rest;
  } else if (HasName(argument, "ITEMS=", rest)) {
    Unattended.HasItems = true;
    Unattended.Items = rest;
  } else if (HasName(argument, "LOG=", rest)) {
    Unattended.HasLog = true;
    Unattended.LogFile = rest;
  } else if (HasName(argument, "ALLUSERS", rest) && rest.empty()) {
    Unattended.AllUsers = true;
  } else {
    Unattended.Unknown.push_back(argument);
  }
}

}  // namespace

void ParseCommandLine(const std::vector<std::string>& arguments) {
  Unattended = TUnattendedSwitches();
  for (const std::string& argument : arguments) {
    // An empty argument has no first character to read; it ends up in Unknown.
    char lead = argument.empty() ? '\0' : argument[0];
    if (argument.size() != 2 || (lead != '-' && lead != '/' && lead != '\\')) {
      ParseUnattendedSwitch(argument);
      continue;
    }
    Unattended.ModeSwitch = argument;
    char letter = UpperCase(argument[1]);
    CopyOnly = letter == 'C';
    EnableControls = letter == 'E';
    ShowParameters = letter == '?' || letter == 'H';
    ExtractOnly = letter == 'X';
  }
}
