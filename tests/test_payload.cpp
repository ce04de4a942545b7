// The payload files of the setup program, as the build gathered them: the
// support DLL run for real, the resource files walked entry by entry, each
// IDE's folder rebuilt from the install script and checked the way that
// IDE's compiler or make tool reads it, and the text files as the Windows
// tools read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "UVersion.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "script/UScriptItems.h"
#include "tests/support/ZTest.h"
#include "UPayloadList.h"

using namespace ztest;

namespace {

// ---- The payload list ------------------------------------------------------

// Resource number -> the file under the build tree whose bytes the setup
// program carries (the build's payload.lst).
const std::map<int, std::string>& Payload() {
  static const std::map<int, std::string> payload = PayloadFiles();
  return payload;
}

// How many lines of payload.txt make their file so ("file", "res", "target").
int PayloadLinesOfKind(const std::string& kind) {
  return static_cast<int>(std::count_if(std::begin(PayloadList), std::end(PayloadList),
                                        [&](const TPayloadLine& line) { return kind == line.Kind; }));
}

std::string PayloadFile(int number) {
  auto it = Payload().find(number);
  return it == Payload().end() ? std::string() : it->second;
}

std::string FileName(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

std::string Extension(const std::string& path) {
  std::string name = FileName(path);
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : LowerCase(name.substr(dot));
}

std::string Stem(const std::string& path) {
  std::string name = FileName(path);
  return name.substr(0, name.rfind('.'));
}

bool SameText(const std::string& a, const std::string& b) { return LowerCase(a) == LowerCase(b); }

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A text split at CR LF; the text must end with one.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0, end;
  while ((end = text.find("\r\n", start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

TEST(PayloadList, HoldsExactlyTheResourcesTheScriptExtracts) {
  std::set<int> used;
  for (const TScriptItem& item : ScriptItems)
    if (item.Opcode == siExtractFile || item.Opcode == siExtractIfNewer || item.Opcode == siExtractIfMissing)
      used.insert(item.Value);
  std::set<int> listed;
  for (const auto& entry : Payload()) {
    listed.insert(entry.first);
    EXPECT_TRUE(FileExists(entry.second)) << entry.first << " " << entry.second;
  }
  EXPECT_EQ(listed, used);
  EXPECT_EQ(listed.size(), std::size(PayloadList)) << "one resource for each line of payload.txt";
}

// ---- The support DLL -----------------------------------------------------

class QnwZorvDll : public testing::Test {
protected:
  void SetUp() override {
    Module = LoadLibraryA(PayloadFile(5).c_str());
    ASSERT_NE(Module, nullptr) << PayloadFile(5) << ": error " << GetLastError();
  }
  void TearDown() override {
    if (Module) FreeLibrary(Module);
  }
  using TDllFunction = DWORD(WINAPI*)();
  TDllFunction Export(const char* name) {
    return reinterpret_cast<TDllFunction>(GetProcAddress(Module, name));
  }
  HMODULE Module = nullptr;
};

TEST_F(QnwZorvDll, ReportsTheIdleTimeSinceTheLastInput) {
  TDllFunction idleTime = Export("qnwGetIdleTime");
  TDllFunction idleSeconds = Export("qnwGetIdleSeconds");
  ASSERT_TRUE(idleTime && idleSeconds);

  // Input now, as a user's mouse gives it: the idle time starts again at 0.
  // The bounds are what the clock says passed, however long the machine
  // took, with one tick of the counter to spare.
  const DWORD tick = 32;
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = MOUSEEVENTF_MOVE;
  DWORD sent = GetTickCount();
  ASSERT_EQ(SendInput(1, &input, sizeof input), 1u);
  DWORD fresh = idleTime();
  EXPECT_LE(fresh, GetTickCount() - sent + tick);

  // No input for 1.2 s: the idle time has grown by as much, the seconds
  // variant tells the whole seconds of it.
  DWORD before = GetTickCount();
  Sleep(1200);
  DWORD later = idleTime();
  DWORD slept = GetTickCount() - before;
  EXPECT_GE(later + tick, fresh + slept);
  EXPECT_LE(later, fresh + slept + tick);
  DWORD seconds = idleSeconds();
  EXPECT_TRUE(seconds == later / 1000 || seconds == later / 1000 + 1) << seconds << " s, " << later << " ms";
}

TEST_F(QnwZorvDll, IsVersion119AndImportsOnlyWindowsDlls) {
  TDllFunction version = Export("qnwGetDllVersion");
  ASSERT_TRUE(version);
  EXPECT_EQ(version(), 0x00010013u);
  DWORD ms = 0, ls = 0;
  ASSERT_TRUE(GetFileVersion(PayloadFile(5), ms, ls));
  EXPECT_EQ(ms, 0x00010013u);
  EXPECT_EQ(ls, 0u);

  // The import table of the loaded image: a C runtime DLL here would keep
  // the component from loading where that runtime is missing.
  auto base = reinterpret_cast<const BYTE*>(Module);
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  ASSERT_NE(dir.VirtualAddress, 0u);
  std::vector<std::string> imports;
  for (auto d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d)
    imports.push_back(LowerCase(reinterpret_cast<const char*>(base + d->Name)));
  ASSERT_FALSE(imports.empty());
  for (const std::string& dll : imports) EXPECT_TRUE(dll == "kernel32.dll" || dll == "user32.dll") << dll;

  // Small, as a DLL without a statically linked runtime is.
  EXPECT_LT(ReadFileBytes(PayloadFile(5)).size(), 16384u);
}

// ---- Win32 resource files ---------------------------------------------------

struct TResEntry {
  std::string Type;  // "#n" for a numbered type, else the name
  std::string Name;  // likewise
  std::string Data;
};

// An ordinal or a zero-terminated UTF-16 name at pos; false past the end.
bool ReadResId(const std::string& bytes, std::size_t& pos, std::size_t end, std::string& id) {
  auto word = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) |
                                 (static_cast<unsigned char>(bytes[at + 1]) << 8));
  };
  if (pos + 2 > end) return false;
  if (word(pos) == 0xFFFF) {
    if (pos + 4 > end) return false;
    id = "#" + std::to_string(word(pos + 2));
    pos += 4;
    return true;
  }
  id.clear();
  for (;; pos += 2) {
    if (pos + 2 > end) return false;
    unsigned c = word(pos);
    if (c == 0) break;
    id += static_cast<char>(c < 0x80 ? c : '?');
  }
  pos += 2;
  return true;
}

// Walks a .res file entry by entry. Fails the test unless the entries cover
// the whole file exactly and the first is the empty 32-byte header that
// marks a 32-bit resource file.
std::vector<TResEntry> ReadResFile(const std::string& path) {
  std::string bytes = ReadFileBytes(path);
  std::vector<TResEntry> entries;
  auto dword = [&](std::size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  static const unsigned char EmptyHeader[32] = {0, 0, 0, 0, 0x20, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0};
  EXPECT_TRUE(bytes.size() >= 32 && std::memcmp(bytes.data(), EmptyHeader, 32) == 0) << path;
  std::size_t pos = 32;
  while (pos < bytes.size()) {
    if (pos + 8 > bytes.size()) {
      ADD_FAILURE() << path << ": truncated header at " << pos;
      break;
    }
    uint32_t dataSize = dword(pos), headerSize = dword(pos + 4);
    std::size_t headerEnd = pos + headerSize;
    TResEntry e;
    std::size_t at = pos + 8;
    if (headerSize < 24 || headerEnd > bytes.size() || !ReadResId(bytes, at, headerEnd, e.Type) ||
        !ReadResId(bytes, at, headerEnd, e.Name) || ((at + 3) & ~std::size_t(3)) + 16 != headerEnd ||
        dataSize > bytes.size() - headerEnd) {
      ADD_FAILURE() << path << ": bad entry at " << pos;
      break;
    }
    e.Data = bytes.substr(headerEnd, dataSize);
    entries.push_back(e);
    pos = (headerEnd + dataSize + 3) & ~std::size_t(3);
  }
  EXPECT_EQ(pos, bytes.size()) << path << ": entries do not end with the file";
  return entries;
}

// The string values of a version resource (VS_VERSIONINFO), and its fixed
// part's file version.
struct TVersionInfo {
  uint32_t FileVersionMs = 0, FileVersionLs = 0;
  std::map<std::string, std::string> Strings;
};

void ReadVersionBlock(const std::string& data, std::size_t pos, std::size_t end, TVersionInfo& info,
                      int depth) {
  while (pos + 6 <= end) {
    uint16_t length, valueLength, type;
    std::memcpy(&length, data.data() + pos, 2);
    std::memcpy(&valueLength, data.data() + pos + 2, 2);
    std::memcpy(&type, data.data() + pos + 4, 2);
    if (length < 6 || pos + length > end) return;
    std::size_t blockEnd = pos + length, at = pos + 6;
    std::string key;
    if (!ReadResId(data, at, blockEnd, key)) return;
    at = (at + 3) & ~std::size_t(3);
    if (depth == 0 && valueLength >= sizeof(VS_FIXEDFILEINFO)) {
      VS_FIXEDFILEINFO fixed;
      std::memcpy(&fixed, data.data() + at, sizeof fixed);
      if (fixed.dwSignature == 0xFEEF04BD) {
        info.FileVersionMs = fixed.dwFileVersionMS;
        info.FileVersionLs = fixed.dwFileVersionLS;
      }
    }
    if (depth == 3) {  // a string of StringFileInfo's table
      std::size_t v = at;
      std::string value;
      if (ReadResId(data, v, blockEnd, value)) info.Strings[key] = value;
    } else {
      std::size_t children = at + (type == 1 ? valueLength * 2u : valueLength);
      children = (children + 3) & ~std::size_t(3);
      ReadVersionBlock(data, children, blockEnd, info, depth + 1);
    }
    pos = (blockEnd + 3) & ~std::size_t(3);
  }
}

TVersionInfo ReadVersionInfo(const std::string& data) {
  TVersionInfo info;
  ReadVersionBlock(data, 0, data.size(), info, 0);
  return info;
}

std::set<std::string> TypesOf(const std::vector<TResEntry>& entries) {
  std::set<std::string> types;
  for (const TResEntry& e : entries) types.insert(e.Type);
  return types;
}

const TResEntry* FindEntry(const std::vector<TResEntry>& entries, const std::string& type,
                           const std::string& name) {
  for (const TResEntry& e : entries)
    if (e.Type == type && e.Name == name) return &e;
  return nullptr;
}

const std::string rtBitmap = "#2", rtIcon = "#3", rtString = "#6", rtGroupIcon = "#14", rtVersion = "#16";

TEST(ResourceFiles, AreWellFormedAndHoldWhatTheirUsersLoad) {
  int checked = 0;
  for (const auto& entry : Payload()) {
    const std::string& path = entry.second;
    std::string ext = Extension(path), stem = Stem(path);
    if (ext != ".res" && ext != ".dcr" && ext != ".r32") continue;
    SCOPED_TRACE(path);
    ++checked;
    std::vector<TResEntry> entries = ReadResFile(path);

    if (ext == ".dcr") {
      // The palette bitmap: named after the class, 24 x 24, 16 colours.
      EXPECT_EQ(TypesOf(entries), (std::set<std::string>{rtBitmap}));
      const TResEntry* bitmap = FindEntry(entries, rtBitmap, "TQNWZORVANE");
      ASSERT_TRUE(bitmap);
      ASSERT_GE(bitmap->Data.size(), sizeof(BITMAPINFOHEADER));
      BITMAPINFOHEADER header;
      std::memcpy(&header, bitmap->Data.data(), sizeof header);
      EXPECT_EQ(header.biWidth, 24);
      EXPECT_EQ(header.biHeight, 24);
      EXPECT_EQ(header.biBitCount, 4);
      EXPECT_EQ(bitmap->Data.size(), 40u + 16 * 4 + 12 * 24);  // header, palette, 4-bit rows
    } else if (ext == ".r32") {
      // What the component loads at run time: its icon and its texts.
      EXPECT_EQ(TypesOf(entries), (std::set<std::string>{rtIcon, rtGroupIcon, rtString}));
      EXPECT_TRUE(FindEntry(entries, rtGroupIcon, "QNWZORVANE"));
    } else if (stem == "ZorvDemo") {
      EXPECT_EQ(TypesOf(entries), (std::set<std::string>{rtIcon, rtGroupIcon, rtVersion}));
      EXPECT_TRUE(FindEntry(entries, rtGroupIcon, "MAINICON"));
    } else {
      // A package's own resources: its version information, naming it.
      EXPECT_EQ(TypesOf(entries), (std::set<std::string>{rtVersion}));
    }

    if (const TResEntry* version = FindEntry(entries, rtVersion, "#1")) {
      TVersionInfo info = ReadVersionInfo(version->Data);
      EXPECT_EQ(info.FileVersionMs, 0x00010013u);
      EXPECT_EQ(info.FileVersionLs, 0u);
      EXPECT_EQ(info.Strings["InternalName"], stem);
      EXPECT_EQ(info.Strings["ProductVersion"], ZORV_VERSION_TEXT);
      EXPECT_EQ(info.Strings["CompanyName"], "Quorvelworks");
      std::string original = info.Strings["OriginalFilename"];
      EXPECT_TRUE(SameText(original, stem + ".bpl") || SameText(original, stem + ".dpl") ||
                  SameText(original, stem + ".exe"))
          << original;
    } else {
      EXPECT_TRUE(ext == ".dcr" || ext == ".r32") << "no version information";
    }
  }
  EXPECT_EQ(checked, PayloadLinesOfKind("res"));  // compiled resources all
}

// ---- The package projects, read as the IDEs' tools read them ------------

// What a package tool learns from a package project.
struct TPackageProject {
  std::string Output;                 // the file the tool writes
  std::vector<std::string> Units;     // the units compiled into the package
  std::vector<std::string> Requires;  // the packages it is linked against
  std::vector<std::string> Missing;   // files the tool needs and cannot find
  std::string Error;                  // a project the tool cannot read
};

// The Delphi compiler: package <Name>; {$R *.res}; requires ...; contains
// <unit> [in 'file'], ...; with Pascal comments skipped.
TPackageProject ReadDpk(const std::string& folder, const std::string& project, bool delphi3) {
  TPackageProject p;
  std::string text = ReadFileBytes(folder + "\\" + project);
  std::vector<std::string> tokens;
  bool resDirective = false;
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    char next = i + 1 < text.size() ? text[i + 1] : '\0';
    std::size_t end;
    if (isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '{') {
      if ((end = text.find('}', i)) == std::string::npos) return p.Error = "open comment", p;
      std::vector<std::string> directive = Words(text.substr(i + 1, end - i - 1));
      if (directive.size() == 2 && (SameText(directive[0], "$R") || SameText(directive[0], "$RESOURCE")) &&
          SameText(directive[1], "*.res"))
        resDirective = true;
      i = end + 1;
    } else if (c == '(' && next == '*') {
      if ((end = text.find("*)", i + 2)) == std::string::npos) return p.Error = "open comment", p;
      i = end + 2;
    } else if (c == '/' && next == '/') {
      end = text.find('\n', i);
      i = end == std::string::npos ? text.size() : end;
    } else if (c == '\'') {
      if ((end = text.find('\'', i + 1)) == std::string::npos) return p.Error = "open string", p;
      tokens.push_back(text.substr(i, end + 1 - i));
      i = end + 1;
    } else if (isalnum(static_cast<unsigned char>(c)) || c == '_') {
      end = i;
      while (end < text.size() && (isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
      tokens.push_back(text.substr(i, end - i));
      i = end;
    } else {
      tokens.push_back(std::string(1, c));
      ++i;
    }
  }
  if (tokens.size() < 3 || !SameText(tokens[0], "package") || tokens[2] != ";")
    return p.Error = "no package clause", p;
  std::string name = tokens[1];
  p.Output = name + (delphi3 ? ".dpl" : ".bpl");
  // A list of names after a keyword: name [in 'file'] {, name [in 'file']} ;
  auto list = [&](const char* keyword, std::vector<std::string>& names) {
    auto it = std::find_if(tokens.begin(), tokens.end(), [&](const std::string& t) { return SameText(t, keyword); });
    if (it == tokens.end()) return false;
    for (++it; it != tokens.end(); ++it) {
      names.push_back(*it++);
      if (it != tokens.end() && SameText(*it, "in")) {
        if (tokens.end() - it < 3) return false;
        it += 2;
      }
      if (it == tokens.end()) return false;
      if (*it == ";") return true;
      if (*it != ",") return false;
    }
    return false;
  };
  if (!list("requires", p.Requires)) return p.Error = "bad requires clause", p;
  if (!list("contains", p.Units)) return p.Error = "bad contains clause", p;
  if (!resDirective) return p.Error = "no {$R *.res}", p;
  if (!FileExists(folder + "\\" + name + ".res")) p.Missing.push_back(name + ".res");
  for (const std::string& unit : p.Units)
    if (!FileExists(folder + "\\" + unit + ".dcu") && !FileExists(folder + "\\" + unit + ".pas"))
      p.Missing.push_back(unit + ".dcu");
  return p;
}

// Make's macros: NAME = value lines, a trailing "\" continuing the value,
// "#" starting a comment, every other line ignored.
std::map<std::string, std::string> ReadMakeMacros(const std::string& text) {
  std::map<std::string, std::string> macros;
  std::istringstream in(text);
  std::string line, pending;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    while (!line.empty() && isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    bool continued = !line.empty() && line.back() == '\\';
    if (continued) line.pop_back();
    pending += line + (continued ? " " : "");
    if (continued) continue;
    std::string whole;
    whole.swap(pending);
    std::size_t n = 0;
    while (n < whole.size() && (isalnum(static_cast<unsigned char>(whole[n])) || whole[n] == '_')) ++n;
    std::size_t eq = whole.find_first_not_of(" \t", n);
    if (n == 0 || eq == std::string::npos || whole[eq] != '=') continue;
    std::size_t value = whole.find_first_not_of(" \t", eq + 1);
    macros[whole.substr(0, n)] = value == std::string::npos ? std::string() : whole.substr(value);
  }
  return macros;
}

// The make tool: PROJECT (its file name part is written), every OBJFILES
// entry or a .cpp of its name, every RESFILES entry.
TPackageProject ReadMakefile(const std::string& folder, const std::string& project) {
  TPackageProject p;
  std::map<std::string, std::string> macros = ReadMakeMacros(ReadFileBytes(folder + "\\" + project));
  if (macros["PROJECT"].empty()) return p.Error = "no PROJECT", p;
  p.Output = FileName(macros["PROJECT"]);
  for (const std::string& obj : Words(macros["OBJFILES"])) {
    if (!FileExists(folder + "\\" + obj) && !FileExists(folder + "\\" + Stem(obj) + ".cpp"))
      p.Missing.push_back(obj);
    if (!SameText(Stem(obj), Stem(p.Output))) p.Units.push_back(Stem(obj));  // not the package source
  }
  for (const std::string& res : Words(macros["RESFILES"]))
    if (!FileExists(folder + "\\" + res)) p.Missing.push_back(res);
  for (const std::string& bpi : Words(macros["PACKAGES"])) p.Requires.push_back(Stem(bpi));
  return p;
}

// The row of the catalogue whose tools a compile item's product bit names:
// the lowest bit set.
int ProductIndexOfBit(int32_t bit) {
  for (int i = 1; i <= BorlandProductCount; ++i)
    if (bit & (1 << (i - 1))) return i;
  return 0;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, name); });
}

TEST(IdeFolders, SatisfyEveryPackageProjectOfTheirIde) {
  const std::vector<std::string> allUnits = {"qnwZorvAbout", "qnwZorvCommon", "qnwZorvReg", "qnwZorvUtil",
                                             "qnwZorvane"};
  int blocks = 0, ides = 0;
  for (const TIdeDescriptor& ide : IdeDescriptors) ides += ide.ItemBit != 0;
  for (int i = 0; i < ScriptItemCount; ++i) {
    const TScriptItem& begin = ScriptItems[i];
    // The IDE blocks: each begins with its IDE's install item.
    bool ideItem = false;
    for (const TIdeDescriptor& ide : IdeDescriptors) ideItem |= ide.ItemBit != 0 && begin.Value == ide.ItemBit;
    if (begin.Opcode != siIfItem || !ideItem) continue;
    ++blocks;
    SCOPED_TRACE("IDE block at item " + std::to_string(i));

    // Extract the block's files into a fresh destination folder, as the
    // script does, and follow its compile and check items.
    TTempDir root("payload");
    std::string packageFolder;
    std::vector<TPackageProject> packages;
    for (int j = i + 1; j < ScriptItemCount; ++j) {
      const TScriptItem& item = ScriptItems[j];
      if (item.Opcode == siEndIfItem && item.Value == begin.Value) break;
      std::string path = root / ItemPath(item);
      if (item.Opcode == siCreateDirectory) {
        MakeDirs(path);
      } else if (item.Opcode == siExtractFile) {
        ASSERT_FALSE(PayloadFile(item.Value).empty()) << "resource " << item.Value;
        EXPECT_TRUE(CopyFileA(PayloadFile(item.Value).c_str(), path.c_str(), FALSE)) << path;
      } else if (item.Opcode == siSetCurrentDir) {
        packageFolder = path;
      } else if (item.Opcode == siCompilePackage) {
        int product = ProductIndexOfBit(item.Value);
        ASSERT_TRUE(IsProductIndex(product));
        SCOPED_TRACE(std::string(IdeDescriptor(product).Name) + " " + ItemPath(item));
        TPackageProject p = IsDelphiRow(product) ? ReadDpk(packageFolder, ItemPath(item), product == 1)
                                                 : ReadMakefile(packageFolder, ItemPath(item));
        EXPECT_EQ(p.Error, "");
        EXPECT_EQ(p.Missing, std::vector<std::string>());
        // The package is built where the next item looks for it.
        const TScriptItem& check = ScriptItems[j + 1];
        ASSERT_EQ(check.Opcode, siCheckFile);
        EXPECT_TRUE(SameText(root / ItemPath(check), packageFolder + "\\" + p.Output))
            << ItemPath(check) << " is not " << p.Output;
        packages.push_back(p);
      }
    }

    // The runtime package holds the component, the design package the rest
    // and requires the runtime package: no unit is in both, none is lost.
    ASSERT_EQ(packages.size(), 2u);
    const TPackageProject &runtime = packages[0], &design = packages[1];
    std::vector<std::string> units = runtime.Units;
    units.insert(units.end(), design.Units.begin(), design.Units.end());
    for (std::string& u : units) u = LowerCase(u);
    std::sort(units.begin(), units.end());
    std::vector<std::string> expected;
    for (const std::string& u : allUnits) expected.push_back(LowerCase(u));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(units, expected);
    EXPECT_TRUE(Contains(runtime.Units, "qnwZorvane"));
    EXPECT_TRUE(Contains(design.Units, "qnwZorvReg"));
    EXPECT_TRUE(Contains(design.Requires, Stem(runtime.Output)));
    EXPECT_FALSE(Contains(runtime.Requires, Stem(design.Output)));
  }
  EXPECT_EQ(blocks, ides);
}

// ---- Text files --------------------------------------------------------------

bool IsTextPayload(const std::string& path) {
  static const std::set<std::string> text = {".txt", ".cnt", ".als", ".hlp", ".inc", ".dfm", ".pas", ".dpr",
                                             ".dpk", ".cfg", ".dof", ".dcu", ".cpp", ".h",   ".hpp", ".obj",
                                             ".bpk", ".mak", ".bpr"};
  return text.count(Extension(path)) > 0;
}

TEST(TextFiles, HaveCrLfLineEndsOnly) {
  int checked = 0;
  for (const auto& entry : Payload()) {
    if (!IsTextPayload(entry.second)) continue;
    ++checked;
    std::string text = ReadFileBytes(entry.second);
    EXPECT_TRUE(EndsWith(text, "\r\n")) << entry.second;
    EXPECT_EQ(text.find('\0'), std::string::npos) << entry.second;
    for (std::size_t at = 0; at < text.size(); ++at) {
      bool lone = (text[at] == '\n' && (at == 0 || text[at - 1] != '\r')) ||
                  (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'));
      if (lone) {
        ADD_FAILURE() << entry.second << ": lone CR or LF at byte " << at;
        break;
      }
    }
  }
  // All but the compiled resources and the programs (the DLL, the uninstaller).
  EXPECT_EQ(checked, PayloadLinesOfKind("file"));
}

// Compares as the setup program's keyword merge does.
int LocaleCompare(const std::string& a, const std::string& b) {
  return CompareStringA(LOCALE_USER_DEFAULT, SORT_STRINGSORT, a.data(), static_cast<int>(a.size()), b.data(),
                        static_cast<int>(b.size())) -
         2;
}

TEST(HelpFiles, KeywordListIsSortedAsTheMergeSearchesIt) {
  std::vector<std::string> lines = CrLfLines(ReadFileBytes(PayloadFile(20)));
  ASSERT_GE(lines.size(), 2u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::size_t eq = lines[i].find('=');
    EXPECT_TRUE(eq != std::string::npos && eq > 0 && lines[i].substr(eq + 1) == "zorvane.hlp") << lines[i];
    // Strictly ascending: in order, and no keyword twice.
    if (i > 0) {
      EXPECT_LT(LocaleCompare(lines[i - 1], lines[i]), 0) << lines[i - 1] << " / " << lines[i];
    }
  }
  EXPECT_TRUE(std::find(lines.begin(), lines.end(), "TqnwZorvane=zorvane.hlp") != lines.end());
}

TEST(HelpFiles, ContentsFileNamesTheHelpFileAndNestsItsTopics) {
  std::vector<std::string> lines = CrLfLines(ReadFileBytes(PayloadFile(17)));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], ":Base zorvane.hlp");
  EXPECT_EQ(lines[1].rfind(":Title ", 0), 0u) << lines[1];
  int level = 0;
  std::set<std::string> topics;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // "<level> <text>" for a heading, "<level> <text>=<topic>" for a topic;
    // a level goes at most one deeper than the line before.
    ASSERT_TRUE(line.size() > 2 && line[0] >= '1' && line[0] <= '9' && line[1] == ' ') << line;
    int lineLevel = line[0] - '0';
    EXPECT_LE(lineLevel, level + 1) << line;
    level = lineLevel;
    std::size_t eq = line.find('=');
    if (eq != std::string::npos) {
      std::string topic = line.substr(eq + 1);
      EXPECT_FALSE(topic.empty() || topic.find(' ') != std::string::npos) << line;
      EXPECT_TRUE(topics.insert(topic).second) << "topic twice: " << line;
    }
  }
}

// ---- Forms and the demo projects -------------------------------------------

struct TFormObject {
  std::string Name, Class;
  int Depth;
};

struct TForm {
  std::vector<TFormObject> Objects;          // the form first, then its components
  std::vector<std::string> Handlers;         // the methods its events name
};

// A form in text form: "object Name: TClass" ... "end", nested by indentation.
TForm ReadTextForm(const std::string& path) {
  TForm form;
  std::vector<std::string> lines = CrLfLines(ReadFileBytes(path));
  int depth = 0;
  for (const std::string& line : lines) {
    std::size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos) continue;
    std::vector<std::string> w = Words(line);
    if (w[0] == "object") {
      EXPECT_EQ(indent, static_cast<std::size_t>(depth * 2)) << path << ": " << line;
      EXPECT_TRUE(w.size() == 3 && EndsWith(w[1], ":")) << path << ": " << line;
      if (w.size() == 3) form.Objects.push_back({w[1].substr(0, w[1].size() - 1), w[2], depth});
      ++depth;
    } else if (w[0] == "end" && w.size() == 1 && indent == static_cast<std::size_t>((depth - 1) * 2)) {
      --depth;
    } else if (w.size() == 3 && w[0].rfind("On", 0) == 0 && w[1] == "=") {
      form.Handlers.push_back(w[2]);
    }
  }
  EXPECT_EQ(depth, 0) << path << ": objects not closed";
  EXPECT_FALSE(form.Objects.empty()) << path;
  return form;
}

std::string PayloadNamed(const std::string& relative) {
  for (const auto& entry : Payload())
    if (EndsWith(LowerCase(entry.second), LowerCase("\\" + relative))) return entry.second;
  ADD_FAILURE() << "no payload file " << relative;
  return std::string();
}

// pattern with "%1" replaced by value.
std::string Fill(std::string pattern, const std::string& value) {
  for (std::size_t at; (at = pattern.find("%1")) != std::string::npos;) pattern.replace(at, 2, value);
  return pattern;
}

TEST(Forms, DeclareEveryComponentAndHandlerTheirFormsName) {
  struct TFormCase {
    const char* Form;
    const char* Declarations;      // the file that declares or implements the form class
    const char* ComponentPattern;  // a component's declaration: %1 name, %2 class; null: none there
    const char* HandlerPattern;    // an event handler's declaration: %1 its name
  };
  const TFormCase cases[] = {
      {"Demo\\Delphi\\UMain.dfm", "Demo\\Delphi\\UMain.pas", "%1: %2;", "procedure TfrmMain.%1("},
      {"Demo\\CBuilder\\UMain.dfm", "Demo\\CBuilder\\UMain.h", "%2 *%1;", "void __fastcall %1("},
      {"Demo\\CBuilder\\UMain.dfm", "Demo\\CBuilder\\UMain.cpp", nullptr, "void __fastcall TfrmMain::%1("},
      // The About form, against its header in every C++Builder version (the
      // classes stand qualified there: Stdctrls::TLabel* lblTitle;).
      {"Source\\qnwZorvAbout.dfm", "CBuilder4\\qnwZorvAbout.hpp", "%2* %1;", "void __fastcall %1("},
      {"Source\\qnwZorvAbout.dfm", "CBuilder5\\qnwZorvAbout.hpp", "%2* %1;", "void __fastcall %1("},
      {"Source\\qnwZorvAbout.dfm", "CBuilder6\\qnwZorvAbout.hpp", "%2* %1;", "void __fastcall %1("},
  };
  for (const TFormCase& c : cases) {
    SCOPED_TRACE(std::string(c.Form) + " / " + c.Declarations);
    TForm form = ReadTextForm(PayloadNamed(c.Form));
    std::string unit = ReadFileBytes(PayloadNamed(c.Declarations));
    for (std::size_t i = 1; c.ComponentPattern && i < form.Objects.size(); ++i) {
      std::string wanted = Fill(c.ComponentPattern, form.Objects[i].Name);
      wanted.replace(wanted.find("%2"), 2, form.Objects[i].Class);
      EXPECT_NE(unit.find(wanted), std::string::npos) << wanted;
    }
    for (const std::string& handler : form.Handlers)
      EXPECT_NE(unit.find(Fill(c.HandlerPattern, handler)), std::string::npos) << handler;
  }
}

}  // namespace
