#include "setup/UCommandLine.h"

bool CopyOnly = false;
bool EnableControls = false;
bool ShowParameters = false;
bool ExtractOnly = false;

const char ParametersDescription[] =
    "Quorvelworks setup parameters description:\r\n"
    "  /C - Copy files only. No package,help registration;\r\n"
    "  /E - Enable controls even if previous version installed;\r\n"
    "  /X - Extract files to the current directory. No dialog. No package,help registration;\r\n"
    "  /? - Parameters description.";

void ParseCommandLine(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument.size() != 2) continue;
    char lead = argument[0];
    if (lead != '-' && lead != '/' && lead != '\\') continue;
    char letter = argument[1];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    CopyOnly = letter == 'C';
    EnableControls = letter == 'E';
    ShowParameters = letter == '?' || letter == 'H';
    ExtractOnly = letter == 'X';
  }
}
