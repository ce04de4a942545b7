// ide-standin: installs or removes stand-ins of the Borland IDEs on this
// machine (or Wine prefix). See Usage below.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ide/standin/UStandinIde.h"

namespace {

// Parses the command line into one TCommand, then runs Install or Remove on each chosen row in the
// order given. Nothing is installed or removed until the whole line has parsed, so a bad argument
// at the end stops the earlier IDEs too. The exit code is 2 for a command line that is refused, 1
// if some row failed, otherwise 0.
const char UsageHead[] =
    "Usage: ide-standin install [options] IDE...\n"
    "       ide-standin remove [--root DIR | --base DIR] IDE...\n"
    "\n"
    "IDE is a catalogue name:";
const char UsageOptions[] =
    "\n"
    "  --root DIR        the root folder (one IDE only); by default\n"
    "                    C:\\Program Files\\Borland\\<IDE>\n"
    "  --base DIR        the root folders are DIR\\<IDE>\n"
    "  --no-search-path  no library search-path value, as for an IDE never started\n"
    "  --failing         the IDE's compiler or make fails every build\n";

// The usage, with the names of the rows, however many there are.
void PrintUsage() {
  std::fputs(UsageHead, stderr);
  for (int i = 0; i < StandinRowCount(); ++i) std::fprintf(stderr, " %s", StandinRows()[i].Name);
  std::fprintf(stderr, ", or \"all\" for the %d.\n", StandinRowCount());
  std::fputs(UsageOptions, stderr);
}

struct TCommand {
  bool Install = false;
  TStandinOptions Options;
  std::string Base;
  // Borrowed pointers to catalogue rows, not owned here. A name given twice is kept twice.
  std::vector<const TStandinRow*> Rows;
};

bool AddIdes(const std::string& name, TCommand& command) {
  if (name == "all") {
    for (int i = 0; i < StandinRowCount(); ++i) command.Rows.push_back(&StandinRows()[i]);
    return true;
  }
  const TStandinRow* row = FindStandinRow(name);
  if (!row) {
    std::fprintf(stderr, "ide-standin: unknown IDE '%s'\n", name.c_str());
    return false;
  }
  command.Rows.push_back(row);
  return true;
}

bool Parse(int argc, char** argv, TCommand& command) {
  if (argc < 3) return false;
  std::string verb = argv[1];
  if (verb != "install" && verb != "remove") return false;
  command.Install = verb == "install";
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    // Checked before either branch steps i, so argv[++i] stays in range. The value is taken as it
    // stands: "--root --base" makes "--base" the root folder.
    bool takesValue = arg == "--root" || arg == "--base";
    if (takesValue && i + 1 >= argc) return false;
    if (arg == "--root") {
      command.Options.RootFolder = argv[++i];
    } else if (arg == "--base") {
      command.Base = argv[++i];
    } else if (arg == "--no-search-path" && command.Install) {
      command.Options.NoSearchPath = true;
    } else if (arg == "--failing" && command.Install) {
      command.Options.FailingBuilds = true;
    } else if (arg.compare(0, 1, "-") == 0) {
      // Under remove, --no-search-path and --failing end up here too, since their branches require
      // install.
      std::fprintf(stderr, "ide-standin: unknown option '%s'\n", arg.c_str());
      return false;
    } else if (!AddIdes(arg, command)) {
      return false;
    }
  }
  // Tested after the loop because options and names may come in any order. With --root X and two
  // names, Rows.size() is 2 and the line is refused, as both would land in X.
  bool rootForOne = command.Options.RootFolder.empty() || command.Rows.size() == 1;
  bool oneRootChoice = command.Options.RootFolder.empty() || command.Base.empty();
  return !command.Rows.empty() && rootForOne && oneRootChoice;
}

// An empty result means that neither --root nor --base was given.
std::string RootOf(const TCommand& command, const TStandinRow& row) {
  if (!command.Base.empty()) return command.Base + "\\" + row.Name;
  return command.Options.RootFolder;
}

bool Install(const TCommand& command, const TStandinRow& row) {
  // A copy, because the command is shared by all rows while the root folder differs for each under
  // --base.
  TStandinOptions options = command.Options;
  options.RootFolder = RootOf(command, row);
  std::string error, root;
  if (!InstallStandinIde(row, options, error)) {
    std::fprintf(stderr, "%s: %s\n", row.Name, error.c_str());
    return false;
  }
  CheckStandinRoot(options.RootFolder.empty() ? DefaultStandinRoot(row) : options.RootFolder, root, error);
  std::printf("%s: installed in %s%s%s\n", row.Name, root.c_str(),
              options.NoSearchPath ? ", without a search path" : "",
              options.FailingBuilds ? ", failing every build" : "");
  return true;
}

bool Remove(const TCommand& command, const TStandinRow& row) {
  std::string error;
  switch (RemoveStandinIde(row, error, RootOf(command, row))) {
    case TStandinRemoval::Removed: std::printf("%s: removed\n", row.Name); return true;
    case TStandinRemoval::NotInstalled: std::printf("%s: not installed, nothing removed\n", row.Name); return true;
    case TStandinRemoval::Failed: break;
  }
  std::fprintf(stderr, "%s: %s\n", row.Name, error.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  TCommand command;
  if (!Parse(argc, argv, command)) {
    PrintUsage();
    return 2;
  }
  bool ok = true;
  // The call stands before "&& ok" so that a failed row doesn't keep the later ones from running.
  for (const TStandinRow* row : command.Rows) ok = (command.Install ? Install(command, *row) : Remove(command, *row)) && ok;
  return ok ? 0 : 1;
}
