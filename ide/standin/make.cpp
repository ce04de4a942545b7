// The stand-in C++Builder make tool, installed as bin\make.exe.
//
//   make /f<makefile>        (.mak or .bpk; no blank between /f and the name)
//
// Reads the makefile's "NAME = value" lines (a trailing backslash continues
// the value on the next line, "#" starts a comment, every other line is
// ignored). PROJECT names the package; only its file-name part counts, and
// that file is written into the current folder. Every file of OBJFILES must
// be in the makefile's folder, or a .cpp of the same name (taken as
// compiled); every file of RESFILES must be there. A failing build writes
// nothing and ends with exit code 1 (2 in the failing mode, as the real
// make ends when its linker fails). A test can hold the build before it
// starts, or once its package is written (BuildHeld).
#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ide/standin/UStandinTool.h"

namespace {

using TMacros = std::map<std::string, std::string>;

std::string Trimmed(const std::string& s) {
  std::size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// NAME = value, with NAME a make identifier; false for any other line.
bool Definition(const std::string& line, std::string& name, std::string& value) {
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || !(std::isalpha(static_cast<unsigned char>(line[i])) || line[i] == '_'))
    return false;
  std::size_t start = i;
  while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_')) ++i;
  name = line.substr(start, i - start);
  i = line.find_first_not_of(" \t", i);
  if (i == std::string::npos || line[i] != '=') return false;
  value = Trimmed(line.substr(i + 1));
  return true;
}

// The definitions of a makefile; a later one replaces an earlier one.
TMacros ReadDefinitions(const std::string& text) {
  TMacros macros;
  std::string pending;
  for (const std::string& line : Lines(text)) {
    std::string part = Trimmed(line.substr(0, line.find('#')));
    bool continued = !part.empty() && part.back() == '\\';
    if (continued) part.pop_back();
    pending += (pending.empty() ? "" : " ") + part;
    if (continued) continue;
    std::string name, value;
    if (Definition(pending, name, value)) macros[name] = value;
    pending.clear();
  }
  std::string name, value;
  if (Definition(pending, name, value)) macros[name] = value;  // a file ending in "\"
  return macros;
}

std::vector<std::string> Words(const std::string& value) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while ((i = value.find_first_not_of(" \t", i)) != std::string::npos) {
    std::size_t end = value.find_first_of(" \t", i);
    words.push_back(value.substr(i, end == std::string::npos ? std::string::npos : end - i));
    i = end;
  }
  return words;
}

// The makefile of "/fname" or "-fname" ("/f name" is taken too).
std::string MakefileArgument(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-') || (arg[1] != 'f' && arg[1] != 'F')) continue;
    if (arg.size() > 2) return arg.substr(2);
    if (i + 1 < args.size()) return args[i + 1];
  }
  return std::string();
}

std::vector<std::string> MissingFiles(const TMacros& macros, const std::string& folder) {
  std::vector<std::string> missing;
  auto value = [&](const char* name) {
    auto it = macros.find(name);
    return it == macros.end() ? std::string() : it->second;
  };
  for (const std::string& obj : Words(value("OBJFILES"))) {
    if (!FileIsThere(InFolder(folder, obj)) && !FileIsThere(InFolder(folder, ChangeExtension(obj, ".cpp"))))
      missing.push_back(obj + " (nor " + ChangeExtension(obj, ".cpp") + ")");
  }
  for (const std::string& res : Words(value("RESFILES"))) {
    if (!FileIsThere(InFolder(folder, res))) missing.push_back(res);
  }
  return missing;
}

int Build(const std::string& makefile, const TToolSettings& settings) {
  std::string text;
  if (!ReadWholeFile(makefile, text)) {
    std::fprintf(stderr, "Fatal: Unable to open makefile '%s'\n", makefile.c_str());
    return 1;
  }
  TMacros macros = ReadDefinitions(text);
  std::string target = FileNamePart(macros["PROJECT"]);
  if (target.empty()) {
    std::fprintf(stderr, "Fatal: '%s' names no PROJECT\n", makefile.c_str());
    return 1;
  }
  std::vector<std::string> missing = MissingFiles(macros, FolderPart(makefile));
  for (const std::string& file : missing)
    std::fprintf(stderr, "Fatal: '%s' does not exist - don't know how to make it\n", file.c_str());
  if (!missing.empty()) return 1;

  std::string error;
  if (!WritePackage(target, makefile, settings, "make", error)) {
    std::fprintf(stderr, "Fatal: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s: %s written\n", makefile.c_str(), target.c_str());
  return 0;
}

}  // namespace

int main() {
  TToolSettings settings = ReadToolSettings();
  std::printf("Stand-in make%s%s\n", settings.Ide.empty() ? "" : " of ", settings.Ide.c_str());
  std::fflush(stdout);  // the banner first, as a real tool prints it, before any error
  std::string makefile = MakefileArgument(ToolArguments());
  if (makefile.empty()) {
    std::fprintf(stderr, "Usage: make /f<makefile>\n");
    return 1;
  }
  if (settings.FailBuilds) {
    // As the real make fails when the linker finds no runtime package: the
    // linker's message, then make's own, and make's exit code 2.
    std::fprintf(stderr, "Fatal: Unable to open file '%s'\n", MissingRuntimePackage(settings, ".bpi").c_str());
    std::fprintf(stderr, "** error 1 ** deleting %s\n", ChangeExtension(FileNamePart(makefile), ".bpl").c_str());
    return 2;
  }
  return BuildHeld(settings, Build, makefile);
}
