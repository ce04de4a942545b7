// The install script, made when the program is compiled. The common part
// and the demo projects are written out below, a row a line; each IDE's
// block is built from the IDE's row (ide/UBorland.h) and its files in the
// payload (UPayloadList.h, generated from resources/payload/payload.txt),
// so that a new IDE is its row and its payload.
#include "script/UScriptItems.h"

#include <array>
#include <cstddef>

#include "UPayloadList.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "script/UOpcodeRules.h"

namespace {

// Kept as a signed 32-bit number because that is the type of an item's Value; 0x80000002 becomes
// -2147483646. The Windows headers define the root key as a pointer cast, which a constexpr table
// could not hold. Code that turns Value back into an HKEY must sign-extend it, as those headers
// do, or the handle differs in a 64-bit process.
constexpr int32_t RegLocalMachine = static_cast<int32_t>(0x80000002);  // HKEY_LOCAL_MACHINE

// The two texts appended to the IDEs' help configuration files.
constexpr const char* IndexText = HelpIndexText;
// Kept apart from IndexText because the two do not share a fixed slot. Delphi 3 appends both to
// slot 1; Delphi 5 and 6 and C++Builder 5 and 6 put the index in 1 and the link in 2; Delphi 4 and
// C++Builder 4 also use slot 3.
constexpr const char* LinkText = HelpLinkText;

// The one place where the row helpers below meet the layout of TScriptItem. Being constexpr, it
// lets the table be built by the compiler, so the static_assert at the end can examine it. Only
// the copy and merge helpers pass anything for the last three parameters; other rows get a null
// second path, base 0 and no target.
constexpr TScriptItem Item(uint16_t opcode, uint16_t flags, const char* path, int32_t value,
                           int32_t base, const char* path2 = nullptr, int32_t base2 = 0,
                           const TScriptTarget* target = nullptr) {
  // Filled by position, so the order must follow the declaration of TScriptItem. Several
  // neighbours are plain integers, and exchanging two of them could still compile while giving
  // every row a wrong base or value. The literal 0 fills the one field that no helper supplies.
  return {opcode, flags, path, value, base, path2, base2, 0, target};
}

// Control items.
constexpr TScriptItem UndoInfo(TUndoFact fact) { return Item(siUndoInfo, ifUndo, nullptr, fact, 0); }
// The mask may hold several bits, and one of them in the selection is enough to run the block.
// IfItem(itDelphi6 | itCBuilder6) in row 23 therefore opens for either IDE. The flags are 0
// because the test changes nothing that a removal would have to undo.
constexpr TScriptItem IfItem(int32_t mask) { return Item(siIfItem, 0, nullptr, mask, 0); }
// The mask must repeat that of the opening row exactly, since a skipped block ends only at an end
// item with the same value. This is what lets blocks nest: an inner block needs a mask different
// from the outer one, or its end would finish the skipping too early.
constexpr TScriptItem EndIfItem(int32_t mask) { return Item(siEndIfItem, 0, nullptr, mask, 0); }
// Each IDE block has this row twice, right after its IfItem and right before its EndIfItem, and
// both leave an undo record. The installation needs the first. The removal works from the last
// record back, so it meets the second before the records of that block that depend on the product,
// such as the help index in the product's root folder.
constexpr TScriptItem SelectProduct(int32_t index) { return Item(siSelectProduct, ifUndo, nullptr, index, 0); }

// File and folder items, relative to the destination folder unless noted.
constexpr TScriptItem CreateDir(const char* path) { return Item(siCreateDirectory, ifUndo, path, 0, bfRootPath); }
// Stands between CreateDir and the first Extract of an IDE's block. Moved below the extractions,
// it would clear the files just written. It has no ifUndo flag, as there is nothing for a removal
// to take back.
constexpr TScriptItem ClearDir(const char* path) { return Item(siClearDirectory, 0, path, 0, bfRootPath); }
// Each payload file has its record, so that the removal deletes the files
// the installation wrote and no other.
constexpr TScriptItem Extract(const char* path, int32_t resource) { return Item(siExtractFile, ifUndo, path, resource, bfRootPath); }
// Used for unqnw.exe alone, and without ifUndo, unlike Extract. The next row, RegisterUninstall,
// names the same file and does carry the flag; keep the two in this order, so that the program is
// in place before the entry for it is made.
constexpr TScriptItem ExtractIfNewer(const char* path, int32_t resource) { return Item(siExtractIfNewer, 0, path, resource, bfRootPath); }
// Has to precede the Compile rows of its block: they give the project as a bare name, while the
// rows around them carry the folder. Row 49 sets "delphi3", row 50 then builds "zorv30.dpk", and
// row 51 checks "delphi3\zorv30.dpl" from the destination folder again.
constexpr TScriptItem SetCurrentDir(const char* path) { return Item(siSetCurrentDir, 0, path, 0, bfRootPath); }
// FullPath gives the source of the copy and TargetPath its destination, each with a base of its
// own. The row follows the CheckFile of the same package, so the build is checked before its
// result goes to the system folder.
constexpr TScriptItem CopyPackage(const char* path, const TScriptTarget* target) { return Item(siCopyFile, 0, path, 0, bfRootPath, nullptr, 0, target); }
// The IDE's help index cache, in the current product's root folder.
constexpr TScriptItem DeleteHelpIndex(const char* path) { return Item(siDeleteFile, ifUndo, path, 0, bfProductRoot); }
// The component's keyword list into the IDE's keyword file in its Help folder.
constexpr TScriptItem MergeFiles(const char* path, const char* intoHelpFile) { return Item(siMergeFiles, 0, path, 0, bfRootPath, intoHelpFile, bfProductHelp); }

// IDE integration items.
constexpr TScriptItem Compile(const char* project, int32_t productBit) { return Item(siCompilePackage, 0, project, productBit, 0); }
// The check names the package that the build before it made: its record
// lets the removal delete that package.
constexpr TScriptItem CheckFile(const char* path) { return Item(siCheckFile, ifUndo, path, 0, bfRootPath); }
// Given only the dclzorv packages; the zorv packages go to the system folder through CopyPackage
// instead. The path lies in the destination folder, so the package must stay where it was built
// for as long as it is registered.
constexpr TScriptItem RegisterPackage(const char* path) { return Item(siRegisterPackage, ifUndo, path, 0, bfRootPath); }
// Found only in the three C++Builder blocks, with "Source". Row 8 creates that folder outside all
// blocks, so it does not depend on which IDEs are chosen.
constexpr TScriptItem AddSearchPath(const char* path) { return Item(siAddSearchPath, ifUndo, path, 0, bfRootPath); }
// The path field carries the text itself here, so FullPath makes no sense for this item. Value is
// the slot that picks the help configuration file, and the base depends on the current product: a
// SelectProduct row must have come first.
constexpr TScriptItem AppendText(const char* text, int32_t slot) { return Item(siAppendText, ifUndo, text, slot, bfProductHelp); }
// Changes only HelpFolder in this process, hence no ifUndo. Row 22 must stay ahead of the
// RegisterHelp rows 26 and 27, which write that folder as the location. All three are inside the
// itHelp block and so run or are skipped together.
constexpr TScriptItem SetHelpFolder(const char* path) { return Item(siSetHelpFolder, 0, path, 0, bfRootPath); }
// Takes a bare file name with base 0: the folder comes from HelpFolder, not from the item.
// FullPath is therefore not the way to find the registered file.
constexpr TScriptItem RegisterHelp(const char* file) { return Item(siRegisterHelp, ifUndo, file, 0, 0); }
// Its row belongs to the common part, ahead of the IDE blocks. A run that stops while a package is
// being built has thus already passed the registration of the uninstaller.
constexpr TScriptItem RegisterUninstall(const char* file) { return Item(siRegisterUninstall, ifUndo, file, 0, bfRootPath); }
// The product record's key: its undo record is the one that keep mode skips.
constexpr TScriptItem CreateRegKey(const char* key, int32_t root) { return Item(siCreateRegKey, ifUndo | ifSkippable, key, root, 0); }

// ---- Texts -------------------------------------------------------------------

constexpr std::size_t Length(const char* text) {
  std::size_t n = 0;
  while (text[n]) ++n;
  return n;
}

constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A piece of a text: its first size characters.
struct TPart {
  const char* Text = "";
  std::size_t Size = 0;
  constexpr TPart() = default;
  constexpr TPart(const char* text) : Text(text), Size(Length(text)) {}
  constexpr TPart(const char* text, std::size_t size) : Text(text), Size(size) {}
};

constexpr bool SameText(TPart a, TPart b) {
  if (a.Size != b.Size) return false;
  for (std::size_t i = 0; i < a.Size; ++i)
    if (Lower(a.Text[i]) != Lower(b.Text[i])) return false;
  return true;
}

// The folder of a path in the payload ("delphi5" of "delphi5\zorv50.dpk"),
// its file name and the name's stem ("zorv50") and type (".dpk").
constexpr std::size_t FolderLength(const char* path) {
  std::size_t slash = 0;
  for (std::size_t i = 0; path[i]; ++i)
    if (path[i] == '\\') slash = i;
  return slash;
}
constexpr TPart FolderPart(const char* path) { return TPart(path, FolderLength(path)); }
constexpr const char* NameOf(const char* path) {
  std::size_t folder = FolderLength(path);
  return folder ? path + folder + 1 : path;
}
constexpr TPart Stem(const char* name) {
  std::size_t n = 0;
  while (name[n] && name[n] != '.') ++n;
  return TPart(name, n);
}
constexpr TPart TypeOf(const char* name) {
  TPart stem = Stem(name);
  return TPart(name + stem.Size, Length(name) - stem.Size);
}

// ---- The parts that are written out ---------------------------------------------

// The component's support files, which the common part writes into Source,
// and what an IDE's block writes of them beside its own files: the resource
// file for every IDE, all of them for an IDE whose row asks so.
struct TSupportFile {
  int32_t Resource;
  const char* Name;
  bool ForEveryIde;
};
constexpr TSupportFile SupportFiles[] = {
    {1, "qnwZorvane.inc", false}, {2, "qnwZorvane.dcr", false}, {3, "qnwZorvAbout.dfm", false},
    {4, "qnwZorv.r32", true},     {5, "qnwZorv.dll", false},
};

// The kinds of an IDE's units in the payload, in the order its block
// writes them.
constexpr const char* UnitTypes[] = {".dcu", ".obj", ".hpp"};

// The items of the IDEs that have a keyword file: the component's keyword
// list goes into the destination only for them.
constexpr int32_t KeywordIdeItems() {
  int32_t items = 0;
  for (const TIdeDescriptor& ide : IdeDescriptors)
    for (const char* file : ide.HelpFiles)
      if (SameText(TypeOf(file), ".als")) items |= ide.ItemBit;
  return items;
}

// Each runtime package's copy in the system folder, by catalogue row.
constexpr std::array<TScriptTarget, BorlandProductCount> MakeTargets() {
  std::array<TScriptTarget, BorlandProductCount> targets{};
  for (std::size_t i = 0; i < targets.size(); ++i) targets[i] = {IdeDescriptors[i].RuntimePackage, bfSystem};
  return targets;
}
constexpr std::array<TScriptTarget, BorlandProductCount> Targets = MakeTargets();

// The script is made by one builder that runs three times over the same
// steps: to measure the texts that it joins (the IDE blocks' paths), to
// write them into one array, and to make the items, which point into it.
template <class TPass>
constexpr void CommonPart(TPass& s) {
  // The facts of the undo log, the destination tree, the documents, the
  // help files and the uninstaller.
  for (TUndoFact fact : {ufTitle, ufVersion, ufEdition, ufRootPath, ufProductKey, ufUninstallKey, ufReverse})
    s.Add(UndoInfo(fact));
  s.Add(CreateDir(""));
  s.Add(CreateDir("Source"));
  for (const TSupportFile& file : SupportFiles) s.Add(Extract(s.Join("Source\\", file.Name), file.Resource));
  s.Add(Extract("history.txt", 13));
  s.Add(Extract("license.txt", 14));
  s.Add(Extract("order.txt", 15));
  s.Add(Extract("readme.txt", 16));
  s.Add(IfItem(itHelp));
  s.Add(CreateDir("Help"));
  s.Add(Extract("Help\\zorvane.cnt", 17));
  s.Add(Extract("Help\\zorvane.hlp", 18));
  s.Add(SetHelpFolder("Help"));
  s.Add(IfItem(KeywordIdeItems()));
  s.Add(Extract("Help\\zorvane.als", 20));
  s.Add(EndIfItem(KeywordIdeItems()));
  s.Add(RegisterHelp(HelpFileName));
  s.Add(RegisterHelp(HelpContentsName));
  s.Add(EndIfItem(itHelp));
  s.Add(ExtractIfNewer("unqnw.exe", 19));
  s.Add(RegisterUninstall("unqnw.exe"));
}

template <class TPass>
constexpr void DemoProjects(TPass& s) {
  s.Add(IfItem(itDelphiDemo | itCBuilderDemo));
  s.Add(CreateDir("Demo"));
  s.Add(EndIfItem(itDelphiDemo | itCBuilderDemo));
  s.Add(IfItem(itDelphiDemo));
  s.Add(CreateDir("Demo\\Delphi"));
  s.Add(Extract("Demo\\Delphi\\UMain.dfm", 251));
  s.Add(Extract("Demo\\Delphi\\UMain.pas", 252));
  s.Add(Extract("Demo\\Delphi\\ZorvDemo.dpr", 253));
  s.Add(Extract("Demo\\Delphi\\ZorvDemo.res", 254));
  s.Add(EndIfItem(itDelphiDemo));
  s.Add(IfItem(itCBuilderDemo));
  s.Add(CreateDir("Demo\\CBuilder"));
  s.Add(Extract("Demo\\CBuilder\\ZorvDemo.bpr", 291));
  s.Add(Extract("Demo\\CBuilder\\ZorvDemo.cpp", 292));
  s.Add(Extract("Demo\\CBuilder\\ZorvDemo.res", 293));
  s.Add(Extract("Demo\\CBuilder\\UMain.cpp", 294));
  s.Add(Extract("Demo\\CBuilder\\UMain.dfm", 295));
  s.Add(Extract("Demo\\CBuilder\\UMain.h", 296));
  s.Add(EndIfItem(itCBuilderDemo));
}

// ---- An IDE's block ------------------------------------------------------------

// The IDE's files in the payload: the lines of its folder (Name, in any
// letter case), whose spelling its block writes.
constexpr bool IsIdeFile(const TPayloadLine& line, const TIdeDescriptor& ide) {
  return SameText(FolderPart(line.Path), ide.Name);
}
constexpr TPart IdeFolder(const TIdeDescriptor& ide) {
  for (const TPayloadLine& line : PayloadList)
    if (IsIdeFile(line, ide)) return FolderPart(line.Path);
  return TPart(ide.Name);
}
// A source of the package (its stem's files: "zorv50.dpk", "zorv50.res").
constexpr bool IsSourceOf(const TPayloadLine& line, const char* package) {
  return SameText(Stem(NameOf(line.Path)), Stem(package));
}

// Both packages, each built with the IDE's tool in the IDE's folder and
// checked, then the runtime package copied into the system folder and the
// design package registered.
template <class TPass>
constexpr void Builds(TPass& s, const TIdeDescriptor& ide, TPart folder) {
  for (bool runtime : {true, false}) {
    const char* package = runtime ? ide.RuntimePackage : ide.DesignPackage;
    s.Add(Compile(s.Join(Stem(package), ide.Project), ide.ProductBit));
    const char* built = s.Join(folder, "\\", package);
    s.Add(CheckFile(built));
    if (runtime) s.Add(CopyPackage(built, &Targets[static_cast<std::size_t>(ide.Row - 1)]));
    else s.Add(RegisterPackage(built));
  }
}

// The component's help in the IDE's help: the texts of each slot, its
// keywords in a keyword file, and the IDE's help index cache deleted.
template <class TPass>
constexpr void Help(TPass& s, const TIdeDescriptor& ide) {
  for (int32_t slot = 1; slot <= 3; ++slot) {
    THelpTexts texts = ide.HelpTexts[slot - 1];
    if (texts & htIndex) s.Add(AppendText(IndexText, slot));
    if (texts & htLink) s.Add(AppendText(LinkText, slot));
  }
  for (const char* file : ide.HelpFiles)
    if (SameText(TypeOf(file), ".als")) s.Add(MergeFiles("Help\\zorvane.als", file));
  s.Add(DeleteHelpIndex(s.Join("Help\\", ide.HelpIndex)));
}

// The IDE's block: its folder with the packages' sources, the support
// files and the units, the builds, the search path (make's IDEs), the
// help; the IDE selected first and last, so that the undo log holds it
// before and after the block's records in either direction.
template <class TPass>
constexpr void IdeBlock(TPass& s, const TIdeDescriptor& ide) {
  const TPart folder = IdeFolder(ide);
  s.Add(IfItem(ide.ItemBit));
  s.Add(SelectProduct(ide.Row));
  s.Add(CreateDir(ide.Name));
  s.Add(ClearDir(ide.ClearedAs ? ide.ClearedAs : ide.Name));
  for (const char* package : {ide.RuntimePackage, ide.DesignPackage})
    for (const TPayloadLine& line : PayloadList)
      if (IsIdeFile(line, ide) && IsSourceOf(line, package)) s.Add(Extract(line.Path, line.Resource));
  for (const TSupportFile& file : SupportFiles)
    if (file.ForEveryIde || ide.AllSupportFiles) s.Add(Extract(s.Join(folder, "\\", file.Name), file.Resource));
  for (const char* type : UnitTypes)
    for (const TPayloadLine& line : PayloadList)
      if (IsIdeFile(line, ide) && SameText(TypeOf(NameOf(line.Path)), type)) s.Add(Extract(line.Path, line.Resource));
  s.Add(SetCurrentDir(s.Join(folder)));
  Builds(s, ide, folder);
  if (ide.Tool == toolMake) s.Add(AddSearchPath("Source"));
  Help(s, ide);
  s.Add(SelectProduct(ide.Row));
  s.Add(EndIfItem(ide.ItemBit));
}

template <class TPass>
constexpr void BuildScript(TPass& s) {
  CommonPart(s);
  // The IDEs in the order of their items, as the selection page lists them.
  for (uint32_t bit = 1; bit != 0; bit <<= 1)
    for (const TIdeDescriptor& ide : IdeDescriptors)
      if (static_cast<uint32_t>(ide.ItemBit) == bit) IdeBlock(s, ide);
  DemoProjects(s);
  // The product record, created last so that the uninstaller removes it first.
  s.Add(CreateRegKey(ProductRegKey, RegLocalMachine));
}

// ---- The three passes -------------------------------------------------------------

struct TMeasure {
  std::size_t TextSize = 0;
  int32_t ItemCount = 0;
  constexpr const char* Join(TPart a, TPart b = TPart(), TPart c = TPart()) {
    TextSize += a.Size + b.Size + c.Size + 1;
    return nullptr;
  }
  constexpr void Add(const TScriptItem&) { ++ItemCount; }
};

constexpr TMeasure Measure() {
  TMeasure measure;
  BuildScript(measure);
  return measure;
}
constexpr TMeasure Size = Measure();

template <std::size_t N>
struct TTextPass {
  std::array<char, N> Texts{};
  std::size_t Used = 0;
  constexpr const char* Join(TPart a, TPart b = TPart(), TPart c = TPart()) {
    for (TPart part : {a, b, c})
      for (std::size_t i = 0; i < part.Size; ++i) Texts[Used++] = part.Text[i];
    Texts[Used++] = '\0';
    return nullptr;
  }
  constexpr void Add(const TScriptItem&) {}
};

constexpr std::array<char, Size.TextSize> CollectTexts() {
  TTextPass<Size.TextSize> pass;
  BuildScript(pass);
  return pass.Texts;
}
// The joined texts, one after the other, each with its terminating zero.
constexpr std::array<char, Size.TextSize> Texts = CollectTexts();

template <std::size_t N>
struct TItemPass {
  std::array<TScriptItem, N> Items{};
  std::size_t Count = 0;
  std::size_t Used = 0;  // the texts given out so far
  constexpr const char* Join(TPart a, TPart b = TPart(), TPart c = TPart()) {
    const char* text = Texts.data() + Used;
    Used += a.Size + b.Size + c.Size + 1;
    return text;
  }
  constexpr void Add(const TScriptItem& item) { Items[Count++] = item; }
};

constexpr std::array<TScriptItem, static_cast<std::size_t>(Size.ItemCount)> MakeItems() {
  TItemPass<static_cast<std::size_t>(Size.ItemCount)> pass;
  BuildScript(pass);
  return pass.Items;
}
constexpr std::array<TScriptItem, static_cast<std::size_t>(Size.ItemCount)> Items = MakeItems();

}  // namespace

const TScriptTable ScriptItems = {Items.data(), static_cast<int32_t>(Items.size())};
const int32_t ScriptItemCount = static_cast<int32_t>(Items.size());

std::string FullPath(const TRunContext& context, const TScriptItem& item) {
  return JoinPath(GetBaseFolder(context, item.Base), ItemPath(item));
}

std::string FullPath2(const TRunContext& context, const TScriptItem& item) {
  return JoinPath(GetBaseFolder(context, item.Base2), item.Path2 ? item.Path2 : "");
}

std::string TargetPath(const TRunContext& context, const TScriptItem& item) {
  if (!item.Target) return std::string();
  return JoinPath(GetBaseFolder(context, item.Target->Base), item.Target->Path ? item.Target->Path : "");
}

bool TBlockWalk::Skips(const TScriptItem& item) {
  if (SkipOpcode == 0) return false;
  if (item.Opcode == SkipOpcode && item.Value == SkipMask) {
    SkipOpcode = 0;
    SkipMask = 0;
  }
  return true;
}

void TBlockWalk::Enter(const TScriptItem& item) {
  const TOpcodeRule* rule = OpcodeRule(item.Opcode);
  if (!rule || rule->BlockTest == btNone) return;
  int32_t selection = rule->BlockTest == btItems ? SelectedItems : SelectedProducts;
  if ((item.Value & selection) != 0) return;
  SkipOpcode = rule->BlockEnd;
  SkipMask = item.Value;
}

void ForEachSelectedItem(const TScriptItem* items, int32_t count, int32_t selectedItems, int32_t selectedProducts,
                         const std::function<void(const TScriptItem&)>& each) {
  TBlockWalk blocks(selectedItems, selectedProducts);
  for (int32_t i = 0; i < count; ++i) {
    if (blocks.Skips(items[i])) continue;
    each(items[i]);
    blocks.Enter(items[i]);
  }
}
