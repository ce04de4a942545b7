// What can go wrong with the install script table: blocks that do not close,
// resource numbers that name no payload (or payload that nothing writes),
// item ids, targets, and which items stay outside every block.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "script/UOpcodeRules.h"
#include "script/UScriptItems.h"
#include "tests/support/ZInstall.h"
#include "tests/support/ZScriptIndex.h"
#include "tests/support/ZTest.h"
#include "undo/UnDo.h"
#include "UPayloadList.h"

using namespace ztest;

namespace {

bool IsBegin(uint16_t op) { return op == siIfItem || op == siIfProduct; }
bool IsEnd(uint16_t op) { return op == siEndIfItem || op == siEndIfProduct; }
uint16_t EndOf(uint16_t op) { return op == siIfItem ? siEndIfItem : siEndIfProduct; }

struct TFoundResources {
  std::set<int> Numbers;
  std::set<WORD> Languages;
};

BOOL CALLBACK OnLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR param) {
  reinterpret_cast<TFoundResources*>(param)->Languages.insert(language);
  return TRUE;
}

BOOL CALLBACK OnName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param) {
  auto* found = reinterpret_cast<TFoundResources*>(param);
  if (IS_INTRESOURCE(name)) found->Numbers.insert(static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
  EnumResourceLanguagesA(module, type, name, OnLanguage, param);
  return TRUE;
}

// The ZORVANE resources that the built setup program carries.
TFoundResources PayloadResources() {
  TFoundResources found;
  HMODULE exe = LoadLibraryExA((BinDir() + "\\pkgsetup.exe").c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!exe) return found;
  EnumResourceNamesA(exe, "ZORVANE", OnName, reinterpret_cast<LONG_PTR>(&found));
  FreeLibrary(exe);
  return found;
}

// The ids (opcode and flags, as the error box and the undo records show
// them) of the shipped script's items, part by part: the common part, each
// IDE's block by its catalogue id, and the end (the demo projects and the
// product record). An item added, dropped, moved or given other flags
// changes install.log, the error box's numbers and the undo log: a change to
// the script is a change to this table too. The block of an IDE that the
// table does not name (a new row) is held to its row alone
// (EachIdeBlockMatchesItsDescriptor).
struct TGoldenPart {
  const char* Part;  // "common", an IDE's catalogue id, or "end"
  std::vector<uint32_t> Ids;
};
const TGoldenPart GoldenParts[] = {
    {"common",
     {
         0x0001400Eu, 0x0001400Eu, 0x0001400Eu, 0x0001400Eu, 0x0001400Eu, 0x0001400Eu,
         0x0001400Eu, 0x00018001u, 0x00018001u, 0x00018002u, 0x00018002u, 0x00018002u,
         0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u,
         0x00004016u, 0x00018001u, 0x00018002u, 0x00018002u, 0x0000000Du, 0x00004016u,
         0x00018002u, 0x00004017u, 0x0001000Cu, 0x0001000Cu, 0x00004017u, 0x00008011u,
         0x00018012u,
     }},
    {"Delphi3",
     {
         0x00004016u, 0x00014009u, 0x00018001u, 0x00008005u, 0x00018002u, 0x00018002u,
         0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u,
         0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u,
         0x00008007u, 0x00000006u, 0x00010013u, 0x00008014u, 0x00000006u, 0x00010013u,
         0x00010008u, 0x0001000Au, 0x0001000Au, 0x0001000Bu, 0x00014009u, 0x00004017u,
     }},
    {"Delphi4",
     {
         0x00004016u, 0x00014009u, 0x00018001u, 0x00008005u, 0x00018002u, 0x00018002u,
         0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u,
         0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u,
         0x00008007u, 0x00000006u, 0x00010013u, 0x00008014u, 0x00000006u, 0x00010013u,
         0x00010008u, 0x0001000Au, 0x0001000Au, 0x0001000Au, 0x0001000Au, 0x0001000Bu,
         0x00014009u, 0x00004017u,
     }},
    {"Delphi5",
     {
         0x00004016u, 0x00014009u, 0x00018001u, 0x00008005u, 0x00018002u, 0x00018002u,
         0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u,
         0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u,
         0x00008007u, 0x00000006u, 0x00010013u, 0x00008014u, 0x00000006u, 0x00010013u,
         0x00010008u, 0x0001000Au, 0x0001000Au, 0x0001000Bu, 0x00014009u, 0x00004017u,
     }},
    {"Delphi6",
     {
         0x00004016u, 0x00014009u, 0x00018001u, 0x00008005u, 0x00018002u, 0x00018002u,
         0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u,
         0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u,
         0x00008007u, 0x00000006u, 0x00010013u, 0x00008014u, 0x00000006u, 0x00010013u,
         0x00010008u, 0x0001000Au, 0x0001000Au, 0x0000001Cu, 0x0001000Bu, 0x00014009u,
         0x00004017u,
     }},
    {"CBuilder4",
     {
         0x00004016u, 0x00014009u, 0x00018001u, 0x00008005u, 0x00018002u, 0x00018002u,
         0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u,
         0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u,
         0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u,
         0x00018002u, 0x00018002u, 0x00008007u, 0x00000006u, 0x00010013u, 0x00008014u,
         0x00000006u, 0x00010013u, 0x00010008u, 0x00010015u, 0x0001000Au, 0x0001000Au,
         0x0001000Au, 0x0001000Bu, 0x00014009u, 0x00004017u,
     }},
    {"CBuilder5",
     {
         0x00004016u, 0x00014009u, 0x00018001u, 0x00008005u, 0x00018002u, 0x00018002u,
         0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u,
         0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u,
         0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u,
         0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00008007u, 0x00000006u,
         0x00010013u, 0x00008014u, 0x00000006u, 0x00010013u, 0x00010008u, 0x00010015u,
         0x0001000Au, 0x0001000Au, 0x0001000Bu, 0x00014009u, 0x00004017u,
     }},
    {"CBuilder6",
     {
         0x00004016u, 0x00014009u, 0x00018001u, 0x00008005u, 0x00018002u, 0x00018002u,
         0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u,
         0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u,
         0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u,
         0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00008007u, 0x00000006u,
         0x00010013u, 0x00008014u, 0x00000006u, 0x00010013u, 0x00010008u, 0x00010015u,
         0x0001000Au, 0x0001000Au, 0x0000001Cu, 0x0001000Bu, 0x00014009u, 0x00004017u,
     }},
    {"end",  // the demo projects, the product record
     {
         0x00004016u, 0x00018001u, 0x00004017u, 0x00004016u, 0x00018001u, 0x00018002u,
         0x00018002u, 0x00018002u, 0x00018002u, 0x00004017u, 0x00004016u, 0x00018001u,
         0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u, 0x00018002u,
         0x00004017u, 0x0003000Fu,
     }},
};

// The script cut into its parts: the items before the first IDE's block,
// each IDE's block, the items after the last one. Empty when the IDEs'
// blocks do not follow each other.
std::vector<std::pair<std::string, std::vector<uint32_t>>> ScriptParts() {
  std::vector<std::pair<std::string, std::vector<uint32_t>>> parts;
  auto ids = [](int from, int to) {
    std::vector<uint32_t> part;
    for (int i = from; i < to; ++i) part.push_back(ScriptItemId(ScriptItems[i]));
    return part;
  };
  std::vector<std::pair<TScriptBlock, const char*>> blocks;
  for (const TIdeDescriptor& ide : IdeDescriptors)
    if (ide.ItemBit) blocks.push_back({ItemBlock(ide.ItemBit), ide.Name});
  std::sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) { return a.first.Begin < b.first.Begin; });
  int at = blocks.empty() ? ScriptItemCount : blocks.front().first.Begin;
  parts.push_back({"common", ids(0, at)});
  for (const auto& [block, name] : blocks) {
    if (block.Begin != at) return {};
    parts.push_back({name, ids(block.Begin, block.End + 1)});
    at = block.End + 1;
  }
  parts.push_back({"end", ids(at, ScriptItemCount)});
  return parts;
}

bool SamePath(std::string a, std::string b) { return LowerCase(a) == LowerCase(b); }

// Whether path (a leading backslash ignored) is folder or lies below it,
// in any letter case.
bool InFolder(std::string path, const std::string& folder) {
  if (!path.empty() && path[0] == '\\') path.erase(0, 1);
  path = LowerCase(path);
  const std::string top = LowerCase(folder);
  return path == top || path.rfind(top + "\\", 0) == 0;
}

std::string Stem(const std::string& file) { return file.substr(0, file.find('.')); }

}  // namespace

TEST(ScriptItems, HasTheGoldenIdsOfEveryPart) {
  const auto parts = ScriptParts();
  ASSERT_FALSE(parts.empty()) << "the IDEs' blocks do not follow each other";
  for (const TGoldenPart& golden : GoldenParts) {
    SCOPED_TRACE(golden.Part);
    auto part = std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.first == golden.Part; });
    ASSERT_NE(part, parts.end()) << "no such part";
    ASSERT_EQ(part->second.size(), golden.Ids.size());
    for (std::size_t i = 0; i < golden.Ids.size(); ++i)
      EXPECT_EQ(part->second[i], golden.Ids[i]) << "item " << i << " of the part" << std::hex << " id 0x" << golden.Ids[i];
  }
}

// Each IDE's block agrees with its descriptor: it selects that row first and
// last, writes into the IDE's own folder, builds, checks, copies and
// registers the descriptor's packages with the row's tool, and changes
// exactly the descriptor's help-file slots. An IDE without an install item
// has no block and is never selected.
TEST(ScriptItems, EachIdeBlockMatchesItsDescriptor) {
  for (const TIdeDescriptor& ide : IdeDescriptors) {
    SCOPED_TRACE(ide.Name);
    if (!ide.ItemBit) {
      for (const TScriptItem& item : ScriptItems)
        EXPECT_FALSE(item.Opcode == siSelectProduct && item.Value == ide.Row);
      continue;
    }
    const TScriptBlock block = ItemBlock(ide.ItemBit);
    ASSERT_GE(block.Begin, 0) << "no block for the item";
    EXPECT_EQ(ScriptItems[block.Begin + 1].Opcode, siSelectProduct);
    EXPECT_EQ(ScriptItems[block.Begin + 1].Value, ide.Row);
    EXPECT_EQ(ScriptItems[block.End - 1].Opcode, siSelectProduct);
    EXPECT_EQ(ScriptItems[block.End - 1].Value, ide.Row);
    EXPECT_GE(ItemIndex(ide.ItemBit, siCreateDirectory, ide.Name), 0) << "the IDE's folder is not made";

    const std::string runtime = std::string(ide.Name) + "\\" + ide.RuntimePackage;
    const std::string design = std::string(ide.Name) + "\\" + ide.DesignPackage;
    std::vector<std::string> builds, checks, copies, registrations;
    std::set<int32_t> slots;
    for (int i = block.Begin + 1; i < block.End; ++i) {
      const TScriptItem& item = ScriptItems[i];
      const std::string path = ItemPath(item);
      switch (item.Opcode) {
        case siSelectProduct: EXPECT_EQ(item.Value, ide.Row) << "item " << i; break;
        case siCreateDirectory:
        case siClearDirectory:
        case siExtractFile:
        case siSetCurrentDir:
          EXPECT_TRUE(InFolder(path, ide.Name)) << "item " << i << " " << path;
          break;
        case siCompilePackage:
          EXPECT_EQ(item.Value, ide.ProductBit) << "item " << i;
          builds.push_back(path);
          break;
        case siCheckFile: checks.push_back(path); break;
        case siCopyFile:
          copies.push_back(path);
          ASSERT_NE(item.Target, nullptr);
          EXPECT_STREQ(item.Target->Path, ide.RuntimePackage);
          break;
        case siRegisterPackage: registrations.push_back(path); break;
        case siAppendText: slots.insert(item.Value); break;
        case siMergeFiles:
          for (int32_t slot = 1; slot <= 3; ++slot)
            if (SamePath(item.Path2 ? item.Path2 : "", ide.HelpFiles[slot - 1])) slots.insert(slot);
          EXPECT_TRUE(item.Path2 && *item.Path2) << "item " << i;
          break;
        default: break;
      }
    }
    // The command-line compiler builds a package source; make a project or a makefile.
    ASSERT_EQ(builds.size(), 2u);
    EXPECT_EQ(Stem(builds[0]), Stem(ide.RuntimePackage));
    EXPECT_EQ(Stem(builds[1]), Stem(ide.DesignPackage));
    for (const std::string& build : builds) {
      const std::string type = LowerCase(build.substr(build.find('.')));
      if (ide.Tool == toolCompiler) {
        EXPECT_EQ(type, ".dpk") << build;
      } else {
        EXPECT_TRUE(type == ".bpk" || type == ".mak") << build;
      }
    }
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_TRUE(SamePath(checks[0], runtime)) << checks[0];
    EXPECT_TRUE(SamePath(checks[1], design)) << checks[1];
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(SamePath(copies[0], runtime)) << copies[0];
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_TRUE(SamePath(registrations[0], design)) << registrations[0];

    std::set<int32_t> filled;
    for (int32_t slot = 1; slot <= 3; ++slot)
      if (*ide.HelpFiles[slot - 1]) filled.insert(slot);
    EXPECT_EQ(slots, filled) << "the help-file slots the block changes";
  }
}

// The script's table and the undo table: one row each for every opcode, the
// undo table one more for every kind that only the undo log has, and no row
// for anything else.
TEST(OpcodeTables, HaveOneRowForEveryOpcodeAndRecordKind) {
  struct TKind {
    uint16_t Kind;
    const char* Name;
    bool Script;  // an opcode of the script, not a kind of the undo log only
  };
  std::vector<TKind> kinds = {
#define ZTEST_OPCODE_KIND(name, value) {name, #name, true},
      ZORV_SCRIPT_OPCODES(ZTEST_OPCODE_KIND)
#undef ZTEST_OPCODE_KIND
  };
  for (uint16_t kind : UndoOnlyKinds) kinds.push_back({kind, "an undo-only kind", false});
  std::set<uint16_t> distinct;
  for (const TKind& k : kinds) {
    distinct.insert(k.Kind);
    int scriptRows = 0, undoRows = 0;
    for (std::size_t i = 0; i < OpcodeRuleCount; ++i) scriptRows += OpcodeRules[i].Opcode == k.Kind;
    for (std::size_t i = 0; i < UndoKindRuleCount; ++i) undoRows += UndoKindRules[i].Kind == k.Kind;
    EXPECT_EQ(scriptRows, k.Script ? 1 : 0) << k.Name << " " << std::hex << k.Kind;
    EXPECT_EQ(undoRows, 1) << k.Name << " " << std::hex << k.Kind;
  }
  EXPECT_EQ(distinct.size(), kinds.size()) << "two opcodes or kinds share a number";
  EXPECT_EQ(OpcodeRuleCount, std::size(ScriptOpcodes));
  EXPECT_EQ(UndoKindRuleCount, kinds.size());
  for (const TScriptItem& item : ScriptItems) EXPECT_NE(OpcodeRule(item.Opcode), nullptr) << item.Opcode;
}

TEST(ScriptItems, EveryBlockEndsWithItsOwnEndItem) {
  // A block ends at the first later item with the matching end opcode and
  // the same mask; a nested block of one kind and one mask would end it early.
  std::set<int> ended;
  for (int i = 0; i < ScriptItemCount; ++i) {
    const TScriptItem& begin = ScriptItems[i];
    if (!IsBegin(begin.Opcode)) continue;
    int end = -1;
    for (int j = i + 1; j < ScriptItemCount && end < 0; ++j) {
      const TScriptItem& item = ScriptItems[j];
      if (item.Opcode == EndOf(begin.Opcode) && item.Value == begin.Value) end = j;
      else if (item.Opcode == begin.Opcode && item.Value == begin.Value) ADD_FAILURE() << "item " << j << " nests block " << i;
    }
    EXPECT_GE(end, 0) << "block " << i << " never ends";
    ended.insert(end);
  }
  for (int i = 0; i < ScriptItemCount; ++i)
    if (IsEnd(ScriptItems[i].Opcode)) {
      EXPECT_TRUE(ended.count(i)) << "item " << i << " ends no block";
    }
}

TEST(ScriptItems, TheKeywordListIsWrittenForEveryIdeThatMergesIt) {
  // The component's keyword list goes into the destination, with the help
  // files, exactly when an IDE chosen alone merges it into its keyword file.
  for (const TIdeDescriptor& ide : IdeDescriptors) {
    if (!ide.ItemBit) continue;
    SCOPED_TRACE(ide.Name);
    bool written = false, merged = false;
    for (int i : RunningItems(ide.ItemBit | itHelp, ide.ProductBit)) {
      const TScriptItem& item = ScriptItems[i];
      written |= item.Opcode == siExtractFile && ItemPath(item) == "Help\\zorvane.als";
      merged |= item.Opcode == siMergeFiles && ItemPath(item) == "Help\\zorvane.als";
    }
    EXPECT_EQ(written, merged);
  }
}

TEST(ScriptItems, TheCommonItemsLieOutsideEveryBlock) {
  // With nothing selected every block is skipped: what remains is what an
  // installation always does.
  std::vector<int> outside;
  for (int i : RunningItems(0, 0))
    if (!IsBegin(ScriptItems[i].Opcode)) outside.push_back(i);
  std::vector<int> expected;
  for (int i = 0; i <= 17; ++i) expected.push_back(i);
  for (int i : {29, 30, ScriptItemCount - 1}) expected.push_back(i);
  EXPECT_EQ(outside, expected);
}

TEST(ScriptItems, HasTheItemIdsOfTheTable) {
  EXPECT_EQ(ScriptItemId(ScriptItems[ScriptItemCount - 1]), 0x0003000Fu);
  EXPECT_EQ(ScriptItemId(ScriptItems[30]), 0x00018012u);
  EXPECT_EQ(ScriptItemId(ScriptItems[29]), 0x00008011u);
  for (const TScriptItem& item : ScriptItems) {
    EXPECT_EQ(item.Flags & ~(ifUndo | ifSkippable), 0) << item.Opcode;
    EXPECT_EQ(item.Reserved, 0);
  }
}

TEST(ScriptItems, CopiesEachRuntimePackageIntoTheSystemFolder) {
  std::vector<std::string> copies;
  for (const TScriptItem& item : ScriptItems) {
    if (item.Opcode != siCopyFile) {
      EXPECT_EQ(item.Target, nullptr);
      continue;
    }
    ASSERT_NE(item.Target, nullptr);
    EXPECT_EQ(item.Target->Base, bfSystem);
    // The copy keeps the built package's name.
    std::string source = item.Path;
    EXPECT_EQ(source.substr(source.find('\\') + 1), item.Target->Path);
    copies.push_back(item.Target->Path);
  }
  // One for each IDE's block, in the order of the blocks (of the items).
  std::vector<std::string> runtimes;
  for (const TInstallItem& item : InstallItemTable)
    if (const TBorlandProduct* ide = TMachineIdes().FindByBit(item.ProductBit)) runtimes.push_back(ide->Ide->RuntimePackage);
  EXPECT_EQ(copies, runtimes);
}

TEST(ScriptItems, NamesExactlyThePayloadOfTheSetupProgram) {
  std::set<int> named;
  for (const TScriptItem& item : ScriptItems)
    if (WritesPayload(item.Opcode)) named.insert(item.Value);
  TFoundResources found = PayloadResources();
  const std::set<int>& shipped = found.Numbers;
  EXPECT_EQ(shipped.size(), std::size(PayloadList)) << "a resource for each line of payload.txt";
  EXPECT_EQ(named, shipped);
  EXPECT_EQ(found.Languages, std::set<WORD>{1049});

  // payload.lst names the file behind every resource.
  std::set<int> listed;
  for (const auto& [number, file] : PayloadFiles()) {
    listed.insert(number);
    EXPECT_TRUE(FileExists(file)) << file;
  }
  EXPECT_EQ(listed, shipped);
}

TEST(ScriptItems, EachFileIsWrittenFromThePayloadOfItsPath) {
  // Two payload numbers swapped in the table (the same unit of two IDEs,
  // say) would install each file under the other's name. Each file comes
  // from the payload file of its own path below the destination; only the
  // shared sources (the payload's top and its Source folder) are written
  // into other folders as well, under their own names.
  const std::string payloadRoot = LowerCase(BuildDir() + "\\resources\\payload\\");
  std::map<int, std::string> payload;
  for (const auto& [number, file] : PayloadFiles()) {
    std::string path = LowerCase(file);
    ASSERT_EQ(path.rfind(payloadRoot, 0), 0u) << file;
    payload[number] = path.substr(payloadRoot.size());
  }
  auto folder = [](const std::string& path) {
    std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
  };
  auto name = [](const std::string& path) { return path.substr(path.find_last_of('\\') + 1); };
  for (const TScriptItem& item : ScriptItems) {
    if (!WritesPayload(item.Opcode)) continue;
    ASSERT_EQ(payload.count(item.Value), 1u) << item.Path;
    const std::string path = LowerCase(item.Path), from = payload[item.Value];
    const bool shared = folder(from).empty() || folder(from) == "source";
    if (shared) {
      EXPECT_EQ(name(path), name(from)) << item.Path << " from resource " << item.Value;
    } else {
      EXPECT_EQ(path, from) << item.Path << " from resource " << item.Value;
    }
  }
}

TEST(ScriptItems, WritesEveryPathOnceInsideTheDestination) {
  std::set<std::string> paths;
  for (const TScriptItem& item : ScriptItems) {
    if (!WritesPayload(item.Opcode) && item.Opcode != siCreateDirectory) continue;
    EXPECT_EQ(item.Base, bfRootPath) << item.Path;
    std::string path = item.Path;
    EXPECT_EQ(path.find(".."), std::string::npos) << path;
    EXPECT_TRUE(path.empty() || path[0] != '\\') << path;
    EXPECT_TRUE(paths.insert(path).second) << path << " is written twice";
  }
}


