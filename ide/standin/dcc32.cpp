// The stand-in Delphi command-line compiler, installed as bin\dcc32.exe.
//
//   dcc32 <project>[.dpk]
//
// Reads the package project: "package <Name>;", its {$R ...} resources and
// its contains clause (requires is read, not checked). Every contained unit
// must be in the project's folder as <Unit>.dcu or <Unit>.pas (or as the
// file its "in" names), every resource as a file. Then <Name> plus the
// package extension of the settings (.dpl for Delphi 3, else .bpl) is
// written into the current folder. A failing build writes nothing and ends
// with exit code 1. A test can hold the build before it starts, or once its
// package is written (BuildHeld).
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "ide/standin/UStandinTool.h"

namespace {

struct TToken {
  enum TKind { tkEnd, tkIdent, tkString, tkSymbol } Kind = tkEnd;
  std::string Text;
  int Line = 1;
};

struct TContainedUnit {
  std::string Name;
  std::string File;  // the "in" file, empty when none
};

struct TPackageProject {
  std::string Name;
  std::vector<std::string> Resources;  // as written, "*.res" included
  std::vector<std::string> Requires;
  std::vector<TContainedUnit> Contains;
};

bool SameWord(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return i == a.size() && !b[i];
}

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Object Pascal tokens, with comments skipped and the {$R ...} directives
// collected on the way.
class TPascalLexer {
public:
  explicit TPascalLexer(const std::string& text) : Text(text) {}

  // False on an unterminated comment or string (Error says which).
  bool Next(TToken& token);
  const std::vector<std::string>& Resources() const { return ResourceFiles; }
  const std::string& Error() const { return ErrorText; }
  int Line() const { return CurrentLine; }

private:
  char At(std::size_t i) const { return i < Text.size() ? Text[i] : '\0'; }
  void Advance(std::size_t n = 1);
  bool SkipComment(const char* close, std::size_t openLength);
  bool SkipBlanksAndComments();
  void Directive(const std::string& body);

  const std::string& Text;
  std::size_t Pos = 0;
  int CurrentLine = 1;
  std::vector<std::string> ResourceFiles;
  std::string ErrorText;
};

void TPascalLexer::Advance(std::size_t n) {
  for (; n > 0 && Pos < Text.size(); --n, ++Pos)
    if (Text[Pos] == '\n') ++CurrentLine;
}

// Skips a { } or (* *) comment whose opening is at Pos; a "$" right after
// the opening makes it a compiler directive.
bool TPascalLexer::SkipComment(const char* close, std::size_t openLength) {
  std::size_t end = Text.find(close, Pos + openLength);
  if (end == std::string::npos) {
    ErrorText = "Unterminated comment";
    return false;
  }
  if (At(Pos + openLength) == '$') Directive(Text.substr(Pos + openLength + 1, end - Pos - openLength - 1));
  Advance(end + std::string(close).size() - Pos);
  return true;
}

bool TPascalLexer::SkipBlanksAndComments() {
  for (;;) {
    char c = At(Pos);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
      Advance();
    } else if (c == '{') {
      if (!SkipComment("}", 1)) return false;
    } else if (c == '(' && At(Pos + 1) == '*') {
      if (!SkipComment("*)", 2)) return false;
    } else if (c == '/' && At(Pos + 1) == '/') {
      std::size_t end = Text.find('\n', Pos);
      Advance((end == std::string::npos ? Text.size() : end) - Pos);
    } else {
      return true;
    }
  }
}

// {$R file} and {$RESOURCE file} name a resource; {$R+} and {$R-} are the
// range-check switch.
void TPascalLexer::Directive(const std::string& body) {
  std::size_t n = 0;
  while (n < body.size() && IsIdentChar(body[n])) ++n;
  std::string name = body.substr(0, n);
  if (!SameWord(name, "R") && !SameWord(name, "RESOURCE")) return;
  if (n >= body.size() || (body[n] != ' ' && body[n] != '\t')) return;
  std::size_t first = body.find_first_not_of(" \t", n);
  if (first == std::string::npos) return;
  // The first name counts; a second one is the script the IDE compiles it
  // from. A quoted name may hold blanks.
  std::string file;
  if (body[first] == '\'') {
    std::size_t close = body.find('\'', first + 1);
    file = body.substr(first + 1, close == std::string::npos ? std::string::npos : close - first - 1);
  } else {
    file = body.substr(first, body.find_first_of(" \t\r\n", first) - first);
  }
  ResourceFiles.push_back(file);
}

bool TPascalLexer::Next(TToken& token) {
  if (!SkipBlanksAndComments()) return false;
  token = TToken();
  token.Line = CurrentLine;
  char c = At(Pos);
  if (c == '\0') return true;
  if (IsIdentStart(c)) {
    std::size_t start = Pos;
    while (IsIdentChar(At(Pos))) Advance();
    token.Kind = TToken::tkIdent;
    token.Text = Text.substr(start, Pos - start);
    return true;
  }
  if (c == '\'') {
    token.Kind = TToken::tkString;
    for (Advance();; Advance()) {
      char d = At(Pos);
      if (d == '\0' || d == '\n') {
        ErrorText = "Unterminated string";
        return false;
      }
      if (d == '\'' && At(Pos + 1) == '\'') {
        token.Text += '\'';
        Advance();
      } else if (d == '\'') {
        Advance();
        return true;
      } else {
        token.Text += d;
      }
    }
  }
  token.Kind = TToken::tkSymbol;
  token.Text = std::string(1, c);
  Advance();
  return true;
}

class TPackageParser {
public:
  explicit TPackageParser(const std::string& text) : Lexer(text) {}
  bool Parse(TPackageProject& project);
  const std::string& Error() const { return ErrorText; }
  int ErrorLine() const { return ErrorAt; }

private:
  bool Read();
  bool Fail(const std::string& text);
  bool Expected(const char* what);
  bool IsWord(const char* word) const { return Token.Kind == TToken::tkIdent && SameWord(Token.Text, word); }
  bool IsSymbol(char c) const { return Token.Kind == TToken::tkSymbol && Token.Text[0] == c; }
  bool ReadList(std::vector<TContainedUnit>& units, bool allowIn);

  TPascalLexer Lexer;
  TToken Token;
  std::string ErrorText;
  int ErrorAt = 0;
};

bool TPackageParser::Read() {
  if (Lexer.Next(Token)) return true;
  ErrorAt = Lexer.Line();
  ErrorText = Lexer.Error();
  return false;
}

bool TPackageParser::Fail(const std::string& text) {
  ErrorAt = Token.Line;
  ErrorText = text;
  return false;
}

bool TPackageParser::Expected(const char* what) {
  std::string found = Token.Kind == TToken::tkEnd ? std::string("end of file") : "'" + Token.Text + "'";
  return Fail(std::string(what) + " expected but " + found + " found");
}

// Name [in 'file'] {, Name [in 'file']} ;   with the symbol after the last
// name read.
bool TPackageParser::ReadList(std::vector<TContainedUnit>& units, bool allowIn) {
  for (;;) {
    if (!Read()) return false;
    if (Token.Kind != TToken::tkIdent) return Expected("Identifier");
    TContainedUnit unit{Token.Text, ""};
    if (!Read()) return false;
    if (allowIn && IsWord("in")) {
      if (!Read()) return false;
      if (Token.Kind != TToken::tkString) return Expected("String constant");
      unit.File = Token.Text;
      if (!Read()) return false;
    }
    units.push_back(unit);
    if (IsSymbol(';')) return true;
    if (!IsSymbol(',')) return Expected("';'");
  }
}

bool TPackageParser::Parse(TPackageProject& project) {
  if (!Read()) return false;
  if (!IsWord("package")) return Expected("'package'");
  if (!Read()) return false;
  if (Token.Kind != TToken::tkIdent) return Expected("Identifier");
  project.Name = Token.Text;
  if (!Read()) return false;
  if (!IsSymbol(';')) return Expected("';'");
  for (;;) {
    if (!Read()) return false;
    if (Token.Kind == TToken::tkEnd || IsWord("end")) break;
    if (IsWord("requires")) {
      std::vector<TContainedUnit> packages;
      if (!ReadList(packages, false)) return false;
      for (const TContainedUnit& p : packages) project.Requires.push_back(p.Name);
    } else if (IsWord("contains")) {
      if (!ReadList(project.Contains, true)) return false;
    } else {
      return Expected("'requires', 'contains' or 'end'");
    }
  }
  project.Resources = Lexer.Resources();
  return true;
}

// The project argument: the first one that is not a switch.
std::string ProjectArgument(const std::vector<std::string>& args) {
  for (const std::string& arg : args)
    if (arg[0] != '-' && arg[0] != '/') return arg;
  return std::string();
}

// The files that the project names and that are not in its folder.
std::vector<std::string> MissingFiles(const TPackageProject& project, const std::string& folder) {
  std::vector<std::string> missing;
  for (const std::string& resource : project.Resources) {
    std::string file = SameWord(resource, "*.res") ? project.Name + ".res" : resource;
    if (!FileIsThere(InFolder(folder, file))) missing.push_back(file);
  }
  for (const TContainedUnit& unit : project.Contains) {
    bool there = FileIsThere(InFolder(folder, unit.Name + ".dcu")) ||
                 FileIsThere(InFolder(folder, unit.Name + ".pas")) ||
                 (!unit.File.empty() && FileIsThere(InFolder(folder, unit.File)));
    if (!there) missing.push_back(unit.File.empty() ? unit.Name + ".dcu" : unit.File);
  }
  return missing;
}

int Build(const std::string& projectArgument, const TToolSettings& settings) {
  std::string project = projectArgument;
  if (!HasExtension(FileNamePart(project))) project += ".dpk";
  std::string text;
  if (!ReadWholeFile(project, text)) {
    std::fprintf(stderr, "Fatal: File not found: '%s'\n", project.c_str());
    return 1;
  }
  TPackageProject package;
  TPackageParser parser(text);
  if (!parser.Parse(package)) {
    std::fprintf(stderr, "%s(%d) Error: %s\n", project.c_str(), parser.ErrorLine(), parser.Error().c_str());
    return 1;
  }
  std::vector<std::string> missing = MissingFiles(package, FolderPart(project));
  for (const std::string& file : missing)
    std::fprintf(stderr, "%s Fatal: File not found: '%s'\n", project.c_str(), file.c_str());
  if (!missing.empty()) return 1;

  std::string output = package.Name + settings.PackageExt, error;
  if (!WritePackage(output, project, settings, "compiler", error)) {
    std::fprintf(stderr, "Fatal: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s: %u units, %u resources; %s written\n", project.c_str(),
              static_cast<unsigned>(package.Contains.size()), static_cast<unsigned>(package.Resources.size()),
              output.c_str());
  return 0;
}

}  // namespace

int main() {
  TToolSettings settings = ReadToolSettings();
  std::printf("Stand-in Delphi compiler%s%s\n", settings.Ide.empty() ? "" : " of ", settings.Ide.c_str());
  std::fflush(stdout);  // the banner first, as a real tool prints it, before any error
  std::string project = ProjectArgument(ToolArguments());
  if (project.empty()) {
    std::fprintf(stderr, "Usage: dcc32 <project>[.dpk]\n");
    return 1;
  }
  if (settings.FailBuilds) {
    // As the real compiler fails on a PC without the IDE's runtime package.
    std::fprintf(stderr, "Fatal: File not found: '%s'\n", MissingRuntimePackage(settings, ".dcp").c_str());
    return 1;
  }
  return BuildHeld(settings, Build, project);
}
