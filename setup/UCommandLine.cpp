/*
 * Turns the argument list into switches and the item list into a bit mask, and builds the help
 * text. Two-character switches are handled in ParseCommandLine itself; every other argument goes
 * on to the unattended switches, where whatever matches none is collected as unknown. Nothing is
 * rejected while the command line is parsed: judging unknown arguments is left to the caller.
 */
#include "setup/UCommandLine.h"

#include "common/UUtils.h"
#include "ide/UBorland.h"

const char ParametersDescription[] =
    "Quorvelworks setup parameters description:\r\n"
    "  /C - Copy files only. No package,help registration;\r\n"
    "  /E - Enable controls even if previous version installed;\r\n"
    "  /X - Extract files to the current directory. No dialog. No package,help registration;\r\n"
    "  /? - Parameters description.";

std::string ParametersText() {
  std::string names;
  // The names come from the table that ParseItemList searches, so the help lists just what the
  // parser accepts.
  for (int i = 0; i < InstallItemCount; ++i) names += std::string(i ? ", " : "") + InstallItemTable[i].Name;
  return std::string(ParametersDescription) +
         "\r\n\r\n"
         "Unattended installation (no window; the exit code tells the outcome):\r\n"
         "  /SILENT - Install without the wizard what it would propose, where it would propose;\r\n"
         "  /DIR=<folder> - With /SILENT: the destination folder;\r\n"
         "  /ITEMS=<names> - With /SILENT: what to install, separated by commas: " + names + ";\r\n"
         "  /LOG=<file> - With /SILENT: write the exit code and why to this file;\r\n"
         "  /ALLUSERS - With /SILENT: register the packages for every user of the PC;\r\n"
         "  /H - The same as /?.";
}

namespace {

// Text of nothing but blanks and tabs has no first character to keep and gives an empty string.
std::string Trimmed(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t"), last = text.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Changes ASCII letters only, whatever the locale; '?' and digits pass through as they are.
char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether argument begins with '/', '-' or '\' and then name, in any letter
// case; what follows the name is left in rest.
bool HasName(const std::string& argument, const char* name, std::string& rest) {
  if (argument.empty() || (argument[0] != '/' && argument[0] != '-' && argument[0] != '\\')) return false;
  std::size_t i = 1;
  // Only the argument is upper-cased, so name must be given in capitals. "/dir=C:\A" matches
  // "DIR=" and leaves "C:\A" in rest, its case untouched.
  for (; *name; ++name, ++i)
    if (i >= argument.size() || UpperCase(argument[i]) != *name) return false;
  rest = argument.substr(i);
  return true;
}

void ParseUnattendedSwitch(const std::string& argument, TUnattendedSwitches& unattended) {
  std::string rest;
  // A switch without a value needs an empty rest, so "/SILENTLY" ends up among the unknown
  // arguments.
  if (HasName(argument, "SILENT", rest) && rest.empty()) {
    unattended.Silent = true;
  } else if (HasName(argument, "DIR=", rest)) {
    // The flag is kept apart from the text because "/DIR=" with nothing after it still counts as
    // given, with an empty folder.
    unattended.HasFolder = true;
    unattended.Folder = rest;
  } else if (HasName(argument, "ITEMS=", rest)) {
    unattended.HasItems = true;
    unattended.Items = rest;
  } else if (HasName(argument, "LOG=", rest)) {
    unattended.HasLog = true;
    unattended.LogFile = rest;
  } else if (HasName(argument, "ALLUSERS", rest) && rest.empty()) {
    unattended.AllUsers = true;
  } else {
    unattended.Unknown.push_back(argument);
  }
}

}  // namespace

TSetupSwitches ParseCommandLine(const std::vector<std::string>& arguments) {
  TSetupSwitches switches;
  for (const std::string& argument : arguments) {
    char lead = argument.empty() ? '\0' : argument[0];
    // An empty argument, or two characters without a lead such as "ab", also goes this way and
    // ends as unknown.
    if (argument.size() != 2 || (lead != '-' && lead != '/' && lead != '\\')) {
      ParseUnattendedSwitch(argument, switches.Unattended);
      continue;
    }
    switches.Unattended.ModeSwitch = argument;
    char letter = UpperCase(argument[1]);
    // All four flags are assigned, not just set: "/X /C" leaves CopyOnly alone, and "/X /Z" leaves
    // none, with "/Z" as ModeSwitch.
    switches.CopyOnly = letter == 'C';
    switches.EnableControls = letter == 'E';
    switches.ShowParameters = letter == '?' || letter == 'H';
    switches.ExtractOnly = letter == 'X';
  }
  return switches;
}

// An empty list succeeds with items 0, and a repeated name changes nothing. On failure items keeps
// the bits of the names before the unknown one, which is returned trimmed and in lower case.
bool ParseItemList(const std::string& list, int32_t& items, std::string& unknown) {
  items = 0;
  std::size_t start = 0;
  // For "a,,b" start goes 0, 2, 3 and then 5, past the size of 4, which ends the loop. Start equal
  // to the size, as after a trailing comma, gives one empty name that is passed over.
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string name = LowerCase(Trimmed(list.substr(start, comma - start)));
    start = comma + 1;
    if (name.empty()) continue;
    int found = -1;
    for (int i = 0; i < InstallItemCount && found < 0; ++i)
      if (name == InstallItemTable[i].Name) found = i;
    if (found < 0) {
      unknown = name;
      return false;
    }
    items |= InstallItemTable[found].ItemBit;
  }
  return true;
}
