// The install script, a row a line. Items are numbered from 0; the number
// before each row is its index, which the error box and install.log refer
// to.
#include "script/UScriptItems.h"

#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "script/UOpcodeRules.h"

namespace {

constexpr int32_t RegLocalMachine = static_cast<int32_t>(0x80000002);  // HKEY_LOCAL_MACHINE

// The two texts appended to the IDEs' help configuration files.
constexpr const char* IndexText = HelpIndexText;
constexpr const char* LinkText = HelpLinkText;

// The runtime packages' copies in the system folder.
constexpr TScriptTarget TargetDelphi3 = {"zorv30.dpl", bfSystem};
constexpr TScriptTarget TargetDelphi4 = {"zorv40.bpl", bfSystem};
constexpr TScriptTarget TargetDelphi5 = {"zorv50.bpl", bfSystem};
constexpr TScriptTarget TargetCBuilder4 = {"zorv40.bpl", bfSystem};
constexpr TScriptTarget TargetCBuilder5 = {"zorv50.bpl", bfSystem};
constexpr TScriptTarget TargetDelphi6 = {"zorv60.bpl", bfSystem};
constexpr TScriptTarget TargetCBuilder6 = {"zorv60.bpl", bfSystem};

constexpr TScriptItem Item(uint16_t opcode, uint16_t flags, const char* path, int32_t value,
                           int32_t base, const char* path2 = nullptr, int32_t base2 = 0,
                           const TScriptTarget* target = nullptr) {
  return {opcode, flags, path, value, base, path2, base2, 0, target};
}

// Control items.
constexpr TScriptItem UndoInfo(TUndoFact fact) { return Item(siUndoInfo, ifUndo, nullptr, fact, 0); }
constexpr TScriptItem IfItem(int32_t mask) { return Item(siIfItem, 0, nullptr, mask, 0); }
constexpr TScriptItem EndIfItem(int32_t mask) { return Item(siEndIfItem, 0, nullptr, mask, 0); }
constexpr TScriptItem SelectProduct(int32_t index) { return Item(siSelectProduct, ifUndo, nullptr, index, 0); }

// File and folder items, relative to the destination folder unless noted.
constexpr TScriptItem CreateDir(const char* path) { return Item(siCreateDirectory, ifUndo, path, 0, bfRootPath); }
constexpr TScriptItem ClearDir(const char* path) { return Item(siClearDirectory, 0, path, 0, bfRootPath); }
// Each payload file has its record, so that the removal deletes the files
// the installation wrote and no other.
constexpr TScriptItem Extract(const char* path, int32_t resource) { return Item(siExtractFile, ifUndo, path, resource, bfRootPath); }
constexpr TScriptItem ExtractIfNewer(const char* path, int32_t resource) { return Item(siExtractIfNewer, 0, path, resource, bfRootPath); }
constexpr TScriptItem SetCurrentDir(const char* path) { return Item(siSetCurrentDir, 0, path, 0, bfRootPath); }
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
constexpr TScriptItem RegisterPackage(const char* path) { return Item(siRegisterPackage, ifUndo, path, 0, bfRootPath); }
constexpr TScriptItem AddSearchPath(const char* path) { return Item(siAddSearchPath, ifUndo, path, 0, bfRootPath); }
constexpr TScriptItem AppendText(const char* text, int32_t slot) { return Item(siAppendText, ifUndo, text, slot, bfProductHelp); }
constexpr TScriptItem SetHelpFolder(const char* path) { return Item(siSetHelpFolder, 0, path, 0, bfRootPath); }
constexpr TScriptItem RegisterHelp(const char* file) { return Item(siRegisterHelp, ifUndo, file, 0, 0); }
constexpr TScriptItem RegisterUninstall(const char* file) { return Item(siRegisterUninstall, ifUndo, file, 0, bfRootPath); }
// The product record's key: its undo record is the one that keep mode skips.
constexpr TScriptItem CreateRegKey(const char* key, int32_t root) { return Item(siCreateRegKey, ifUndo | ifSkippable, key, root, 0); }

}  // namespace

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

// clang-format off
constexpr TScriptItem ScriptItems[ScriptItemCount] = {
    // Common part: the facts of the undo log, the destination tree, the
    // documents, the help files and the uninstaller.
    /*   0 */ UndoInfo(ufTitle),
    /*   1 */ UndoInfo(ufVersion),
    /*   2 */ UndoInfo(ufEdition),
    /*   3 */ UndoInfo(ufRootPath),
    /*   4 */ UndoInfo(ufProductKey),
    /*   5 */ UndoInfo(ufUninstallKey),
    /*   6 */ UndoInfo(ufReverse),
    /*   7 */ CreateDir(""),
    /*   8 */ CreateDir("Source"),
    /*   9 */ Extract("Source\\qnwZorvane.inc", 1),
    /*  10 */ Extract("Source\\qnwZorvane.dcr", 2),
    /*  11 */ Extract("Source\\qnwZorvAbout.dfm", 3),
    /*  12 */ Extract("Source\\qnwZorv.r32", 4),
    /*  13 */ Extract("Source\\qnwZorv.dll", 5),
    /*  14 */ Extract("history.txt", 13),
    /*  15 */ Extract("license.txt", 14),
    /*  16 */ Extract("order.txt", 15),
    /*  17 */ Extract("readme.txt", 16),
    /*  18 */ IfItem(itHelp),
    /*  19 */ CreateDir("Help"),
    /*  20 */ Extract("Help\\zorvane.cnt", 17),
    /*  21 */ Extract("Help\\zorvane.hlp", 18),
    /*  22 */ SetHelpFolder("Help"),
    /*  23 */ IfItem(itDelphi6 | itCBuilder6),
    /*  24 */ Extract("Help\\zorvane.als", 20),
    /*  25 */ EndIfItem(itDelphi6 | itCBuilder6),
    /*  26 */ RegisterHelp(HelpFileName),
    /*  27 */ RegisterHelp(HelpContentsName),
    /*  28 */ EndIfItem(itHelp),
    /*  29 */ ExtractIfNewer("unqnw.exe", 19),
    /*  30 */ RegisterUninstall("unqnw.exe"),

    // Delphi 3
    /*  31 */ IfItem(itDelphi3),
    /*  32 */ SelectProduct(prDelphi3),
    /*  33 */ CreateDir("Delphi3"),
    /*  34 */ ClearDir("\\Delphi3"),
    /*  35 */ Extract("delphi3\\zorv30.dpk", 90),
    /*  36 */ Extract("delphi3\\zorv30.res", 91),
    /*  37 */ Extract("delphi3\\dclzorv30.dpk", 92),
    /*  38 */ Extract("delphi3\\dclzorv30.res", 93),
    /*  39 */ Extract("delphi3\\qnwZorvane.inc", 1),
    /*  40 */ Extract("delphi3\\qnwZorvane.dcr", 2),
    /*  41 */ Extract("delphi3\\qnwZorvAbout.dfm", 3),
    /*  42 */ Extract("delphi3\\qnwZorv.r32", 4),
    /*  43 */ Extract("delphi3\\qnwZorv.dll", 5),
    /*  44 */ Extract("delphi3\\qnwZorvAbout.dcu", 95),
    /*  45 */ Extract("delphi3\\qnwZorvCommon.dcu", 96),
    /*  46 */ Extract("delphi3\\qnwZorvReg.dcu", 97),
    /*  47 */ Extract("delphi3\\qnwZorvUtil.dcu", 98),
    /*  48 */ Extract("delphi3\\qnwZorvane.dcu", 99),
    /*  49 */ SetCurrentDir("delphi3"),
    /*  50 */ Compile("zorv30.dpk", pbDelphi3),
    /*  51 */ CheckFile("delphi3\\zorv30.dpl"),
    /*  52 */ CopyPackage("delphi3\\zorv30.dpl", &TargetDelphi3),
    /*  53 */ Compile("dclzorv30.dpk", pbDelphi3),
    /*  54 */ CheckFile("delphi3\\dclzorv30.dpl"),
    /*  55 */ RegisterPackage("delphi3\\dclzorv30.dpl"),
    /*  56 */ AppendText(IndexText, 1),
    /*  57 */ AppendText(LinkText, 1),
    /*  58 */ DeleteHelpIndex("Help\\delphi3.gid"),
    /*  59 */ SelectProduct(prDelphi3),
    /*  60 */ EndIfItem(itDelphi3),

    // Delphi 4
    /*  61 */ IfItem(itDelphi4),
    /*  62 */ SelectProduct(prDelphi4),
    /*  63 */ CreateDir("Delphi4"),
    /*  64 */ ClearDir("\\Delphi4"),
    /*  65 */ Extract("delphi4\\zorv40.cfg", 120),
    /*  66 */ Extract("delphi4\\zorv40.dof", 121),
    /*  67 */ Extract("delphi4\\zorv40.dpk", 122),
    /*  68 */ Extract("delphi4\\zorv40.res", 123),
    /*  69 */ Extract("delphi4\\dclzorv40.cfg", 124),
    /*  70 */ Extract("delphi4\\dclzorv40.dof", 125),
    /*  71 */ Extract("delphi4\\dclzorv40.dpk", 126),
    /*  72 */ Extract("delphi4\\dclzorv40.res", 127),
    /*  73 */ Extract("delphi4\\qnwZorv.r32", 4),
    /*  74 */ Extract("delphi4\\qnwZorvAbout.dcu", 129),
    /*  75 */ Extract("delphi4\\qnwZorvCommon.dcu", 130),
    /*  76 */ Extract("delphi4\\qnwZorvReg.dcu", 131),
    /*  77 */ Extract("delphi4\\qnwZorvUtil.dcu", 132),
    /*  78 */ Extract("delphi4\\qnwZorvane.dcu", 133),
    /*  79 */ SetCurrentDir("delphi4"),
    /*  80 */ Compile("zorv40.dpk", pbDelphi4),
    /*  81 */ CheckFile("delphi4\\zorv40.bpl"),
    /*  82 */ CopyPackage("delphi4\\zorv40.bpl", &TargetDelphi4),
    /*  83 */ Compile("dclzorv40.dpk", pbDelphi4),
    /*  84 */ CheckFile("delphi4\\dclzorv40.bpl"),
    /*  85 */ RegisterPackage("delphi4\\dclzorv40.bpl"),
    /*  86 */ AppendText(IndexText, 1),
    /*  87 */ AppendText(LinkText, 1),
    /*  88 */ AppendText(IndexText, 2),
    /*  89 */ AppendText(LinkText, 3),
    /*  90 */ DeleteHelpIndex("Help\\delphi4.gid"),
    /*  91 */ SelectProduct(prDelphi4),
    /*  92 */ EndIfItem(itDelphi4),

    // Delphi 5
    /*  93 */ IfItem(itDelphi5),
    /*  94 */ SelectProduct(prDelphi5),
    /*  95 */ CreateDir("Delphi5"),
    /*  96 */ ClearDir("Delphi5"),
    /*  97 */ Extract("delphi5\\zorv50.cfg", 150),
    /*  98 */ Extract("delphi5\\zorv50.dof", 151),
    /*  99 */ Extract("delphi5\\zorv50.dpk", 152),
    /* 100 */ Extract("delphi5\\zorv50.res", 153),
    /* 101 */ Extract("delphi5\\dclzorv50.cfg", 154),
    /* 102 */ Extract("delphi5\\dclzorv50.dof", 155),
    /* 103 */ Extract("delphi5\\dclzorv50.dpk", 156),
    /* 104 */ Extract("delphi5\\dclzorv50.res", 157),
    /* 105 */ Extract("delphi5\\qnwZorv.r32", 4),
    /* 106 */ Extract("delphi5\\qnwZorvAbout.dcu", 159),
    /* 107 */ Extract("delphi5\\qnwZorvCommon.dcu", 160),
    /* 108 */ Extract("delphi5\\qnwZorvReg.dcu", 161),
    /* 109 */ Extract("delphi5\\qnwZorvUtil.dcu", 162),
    /* 110 */ Extract("delphi5\\qnwZorvane.dcu", 163),
    /* 111 */ SetCurrentDir("delphi5"),
    /* 112 */ Compile("zorv50.dpk", pbDelphi5),
    /* 113 */ CheckFile("delphi5\\zorv50.bpl"),
    /* 114 */ CopyPackage("delphi5\\zorv50.bpl", &TargetDelphi5),
    /* 115 */ Compile("dclzorv50.dpk", pbDelphi5),
    /* 116 */ CheckFile("delphi5\\dclzorv50.bpl"),
    /* 117 */ RegisterPackage("delphi5\\dclzorv50.bpl"),
    /* 118 */ AppendText(IndexText, 1),
    /* 119 */ AppendText(LinkText, 2),
    /* 120 */ DeleteHelpIndex("Help\\delphi5.gid"),
    /* 121 */ SelectProduct(prDelphi5),
    /* 122 */ EndIfItem(itDelphi5),

    // Delphi 6
    /* 123 */ IfItem(itDelphi6),
    /* 124 */ SelectProduct(prDelphi6),
    /* 125 */ CreateDir("Delphi6"),
    /* 126 */ ClearDir("Delphi6"),
    /* 127 */ Extract("delphi6\\zorv60.cfg", 350),
    /* 128 */ Extract("delphi6\\zorv60.dof", 351),
    /* 129 */ Extract("delphi6\\zorv60.dpk", 352),
    /* 130 */ Extract("delphi6\\zorv60.res", 353),
    /* 131 */ Extract("delphi6\\dclzorv60.cfg", 354),
    /* 132 */ Extract("delphi6\\dclzorv60.dof", 355),
    /* 133 */ Extract("delphi6\\dclzorv60.dpk", 356),
    /* 134 */ Extract("delphi6\\dclzorv60.res", 357),
    /* 135 */ Extract("delphi6\\qnwZorv.r32", 4),
    /* 136 */ Extract("delphi6\\qnwZorvAbout.dcu", 359),
    /* 137 */ Extract("delphi6\\qnwZorvCommon.dcu", 360),
    /* 138 */ Extract("delphi6\\qnwZorvReg.dcu", 361),
    /* 139 */ Extract("delphi6\\qnwZorvUtil.dcu", 362),
    /* 140 */ Extract("delphi6\\qnwZorvane.dcu", 363),
    /* 141 */ SetCurrentDir("delphi6"),
    /* 142 */ Compile("zorv60.dpk", pbDelphi6),
    /* 143 */ CheckFile("delphi6\\zorv60.bpl"),
    /* 144 */ CopyPackage("delphi6\\zorv60.bpl", &TargetDelphi6),
    /* 145 */ Compile("dclzorv60.dpk", pbDelphi6),
    /* 146 */ CheckFile("delphi6\\dclzorv60.bpl"),
    /* 147 */ RegisterPackage("delphi6\\dclzorv60.bpl"),
    /* 148 */ AppendText(IndexText, 1),
    /* 149 */ AppendText(LinkText, 2),
    /* 150 */ MergeFiles("Help\\zorvane.als", "delphi6.als"),
    /* 151 */ DeleteHelpIndex("Help\\delphi6.gid"),
    /* 152 */ SelectProduct(prDelphi6),
    /* 153 */ EndIfItem(itDelphi6),

    // C++Builder 4
    /* 154 */ IfItem(itCBuilder4),
    /* 155 */ SelectProduct(prCBuilder4),
    /* 156 */ CreateDir("CBuilder4"),
    /* 157 */ ClearDir("CBuilder4"),
    /* 158 */ Extract("CBuilder4\\zorv40.bpk", 190),
    /* 159 */ Extract("CBuilder4\\zorv40.cpp", 191),
    /* 160 */ Extract("CBuilder4\\zorv40.res", 192),
    /* 161 */ Extract("CBuilder4\\dclzorv40.bpk", 193),
    /* 162 */ Extract("CBuilder4\\dclzorv40.cpp", 194),
    /* 163 */ Extract("CBuilder4\\dclzorv40.res", 195),
    /* 164 */ Extract("CBuilder4\\qnwZorv.r32", 4),
    /* 165 */ Extract("CBuilder4\\qnwZorvAbout.dcu", 200),
    /* 166 */ Extract("CBuilder4\\qnwZorvCommon.dcu", 201),
    /* 167 */ Extract("CBuilder4\\qnwZorvReg.dcu", 202),
    /* 168 */ Extract("CBuilder4\\qnwZorvUtil.dcu", 203),
    /* 169 */ Extract("CBuilder4\\qnwZorvane.dcu", 204),
    /* 170 */ Extract("CBuilder4\\qnwZorvAbout.obj", 205),
    /* 171 */ Extract("CBuilder4\\qnwZorvCommon.obj", 206),
    /* 172 */ Extract("CBuilder4\\qnwZorvReg.obj", 207),
    /* 173 */ Extract("CBuilder4\\qnwZorvUtil.obj", 208),
    /* 174 */ Extract("CBuilder4\\qnwZorvane.obj", 209),
    /* 175 */ Extract("CBuilder4\\qnwZorvAbout.hpp", 170),
    /* 176 */ Extract("CBuilder4\\qnwZorvCommon.hpp", 171),
    /* 177 */ Extract("CBuilder4\\qnwZorvReg.hpp", 172),
    /* 178 */ Extract("CBuilder4\\qnwZorvUtil.hpp", 173),
    /* 179 */ Extract("CBuilder4\\qnwZorvane.hpp", 174),
    /* 180 */ SetCurrentDir("CBuilder4"),
    /* 181 */ Compile("zorv40.bpk", pbCBuilder4),
    /* 182 */ CheckFile("CBuilder4\\zorv40.bpl"),
    /* 183 */ CopyPackage("CBuilder4\\zorv40.bpl", &TargetCBuilder4),
    /* 184 */ Compile("dclzorv40.bpk", pbCBuilder4),
    /* 185 */ CheckFile("CBuilder4\\dclzorv40.bpl"),
    /* 186 */ RegisterPackage("CBuilder4\\dclzorv40.bpl"),
    /* 187 */ AddSearchPath("Source"),
    /* 188 */ AppendText(LinkText, 1),
    /* 189 */ AppendText(IndexText, 2),
    /* 190 */ AppendText(LinkText, 3),
    /* 191 */ DeleteHelpIndex("Help\\bcb4.gid"),
    /* 192 */ SelectProduct(prCBuilder4),
    /* 193 */ EndIfItem(itCBuilder4),

    // C++Builder 5
    /* 194 */ IfItem(itCBuilder5),
    /* 195 */ SelectProduct(prCBuilder5),
    /* 196 */ CreateDir("CBuilder5"),
    /* 197 */ ClearDir("CBuilder5"),
    /* 198 */ Extract("CBuilder5\\zorv50.bpk", 220),
    /* 199 */ Extract("CBuilder5\\zorv50.cpp", 221),
    /* 200 */ Extract("CBuilder5\\zorv50.res", 222),
    /* 201 */ Extract("CBuilder5\\zorv50.mak", 223),
    /* 202 */ Extract("CBuilder5\\dclzorv50.bpk", 224),
    /* 203 */ Extract("CBuilder5\\dclzorv50.cpp", 225),
    /* 204 */ Extract("CBuilder5\\dclzorv50.res", 226),
    /* 205 */ Extract("CBuilder5\\dclzorv50.mak", 227),
    /* 206 */ Extract("CBuilder5\\qnwZorv.r32", 4),
    /* 207 */ Extract("CBuilder5\\qnwZorvAbout.dcu", 230),
    /* 208 */ Extract("CBuilder5\\qnwZorvCommon.dcu", 231),
    /* 209 */ Extract("CBuilder5\\qnwZorvReg.dcu", 232),
    /* 210 */ Extract("CBuilder5\\qnwZorvUtil.dcu", 233),
    /* 211 */ Extract("CBuilder5\\qnwZorvane.dcu", 234),
    /* 212 */ Extract("CBuilder5\\qnwZorvAbout.obj", 235),
    /* 213 */ Extract("CBuilder5\\qnwZorvCommon.obj", 236),
    /* 214 */ Extract("CBuilder5\\qnwZorvReg.obj", 237),
    /* 215 */ Extract("CBuilder5\\qnwZorvUtil.obj", 238),
    /* 216 */ Extract("CBuilder5\\qnwZorvane.obj", 239),
    /* 217 */ Extract("CBuilder5\\qnwZorvAbout.hpp", 240),
    /* 218 */ Extract("CBuilder5\\qnwZorvCommon.hpp", 241),
    /* 219 */ Extract("CBuilder5\\qnwZorvReg.hpp", 242),
    /* 220 */ Extract("CBuilder5\\qnwZorvUtil.hpp", 243),
    /* 221 */ Extract("CBuilder5\\qnwZorvane.hpp", 244),
    /* 222 */ SetCurrentDir("CBuilder5"),
    /* 223 */ Compile("zorv50.mak", pbCBuilder5),
    /* 224 */ CheckFile("CBuilder5\\zorv50.bpl"),
    /* 225 */ CopyPackage("CBuilder5\\zorv50.bpl", &TargetCBuilder5),
    /* 226 */ Compile("dclzorv50.mak", pbCBuilder5),
    /* 227 */ CheckFile("CBuilder5\\dclzorv50.bpl"),
    /* 228 */ RegisterPackage("CBuilder5\\dclzorv50.bpl"),
    /* 229 */ AddSearchPath("Source"),
    /* 230 */ AppendText(IndexText, 1),
    /* 231 */ AppendText(LinkText, 2),
    /* 232 */ DeleteHelpIndex("Help\\bcb5.gid"),
    /* 233 */ SelectProduct(prCBuilder5),
    /* 234 */ EndIfItem(itCBuilder5),

    // C++Builder 6
    /* 235 */ IfItem(itCBuilder6),
    /* 236 */ SelectProduct(prCBuilder6),
    /* 237 */ CreateDir("CBuilder6"),
    /* 238 */ ClearDir("CBuilder6"),
    /* 239 */ Extract("CBuilder6\\zorv60.bpk", 570),
    /* 240 */ Extract("CBuilder6\\zorv60.cpp", 571),
    /* 241 */ Extract("CBuilder6\\zorv60.res", 572),
    /* 242 */ Extract("CBuilder6\\zorv60.mak", 573),
    /* 243 */ Extract("CBuilder6\\dclzorv60.bpk", 574),
    /* 244 */ Extract("CBuilder6\\dclzorv60.cpp", 575),
    /* 245 */ Extract("CBuilder6\\dclzorv60.res", 576),
    /* 246 */ Extract("CBuilder6\\dclzorv60.mak", 577),
    /* 247 */ Extract("CBuilder6\\qnwZorv.r32", 4),
    /* 248 */ Extract("CBuilder6\\qnwZorvAbout.dcu", 580),
    /* 249 */ Extract("CBuilder6\\qnwZorvCommon.dcu", 581),
    /* 250 */ Extract("CBuilder6\\qnwZorvReg.dcu", 582),
    /* 251 */ Extract("CBuilder6\\qnwZorvUtil.dcu", 583),
    /* 252 */ Extract("CBuilder6\\qnwZorvane.dcu", 584),
    /* 253 */ Extract("CBuilder6\\qnwZorvAbout.obj", 585),
    /* 254 */ Extract("CBuilder6\\qnwZorvCommon.obj", 586),
    /* 255 */ Extract("CBuilder6\\qnwZorvReg.obj", 587),
    /* 256 */ Extract("CBuilder6\\qnwZorvUtil.obj", 588),
    /* 257 */ Extract("CBuilder6\\qnwZorvane.obj", 589),
    /* 258 */ Extract("CBuilder6\\qnwZorvAbout.hpp", 590),
    /* 259 */ Extract("CBuilder6\\qnwZorvCommon.hpp", 591),
    /* 260 */ Extract("CBuilder6\\qnwZorvReg.hpp", 592),
    /* 261 */ Extract("CBuilder6\\qnwZorvUtil.hpp", 593),
    /* 262 */ Extract("CBuilder6\\qnwZorvane.hpp", 594),
    /* 263 */ SetCurrentDir("CBuilder6"),
    /* 264 */ Compile("zorv60.mak", pbCBuilder6),
    /* 265 */ CheckFile("CBuilder6\\zorv60.bpl"),
    /* 266 */ CopyPackage("CBuilder6\\zorv60.bpl", &TargetCBuilder6),
    /* 267 */ Compile("dclzorv60.mak", pbCBuilder6),
    /* 268 */ CheckFile("CBuilder6\\dclzorv60.bpl"),
    /* 269 */ RegisterPackage("CBuilder6\\dclzorv60.bpl"),
    /* 270 */ AddSearchPath("Source"),
    /* 271 */ AppendText(IndexText, 1),
    /* 272 */ AppendText(LinkText, 2),
    /* 273 */ MergeFiles("Help\\zorvane.als", "bcb6.als"),
    /* 274 */ DeleteHelpIndex("Help\\bcb6.gid"),
    /* 275 */ SelectProduct(prCBuilder6),
    /* 276 */ EndIfItem(itCBuilder6),

    // Demo projects
    /* 277 */ IfItem(itDelphiDemo | itCBuilderDemo),
    /* 278 */ CreateDir("Demo"),
    /* 279 */ EndIfItem(itDelphiDemo | itCBuilderDemo),
    /* 280 */ IfItem(itDelphiDemo),
    /* 281 */ CreateDir("Demo\\Delphi"),
    /* 282 */ Extract("Demo\\Delphi\\UMain.dfm", 251),
    /* 283 */ Extract("Demo\\Delphi\\UMain.pas", 252),
    /* 284 */ Extract("Demo\\Delphi\\ZorvDemo.dpr", 253),
    /* 285 */ Extract("Demo\\Delphi\\ZorvDemo.res", 254),
    /* 286 */ EndIfItem(itDelphiDemo),
    /* 287 */ IfItem(itCBuilderDemo),
    /* 288 */ CreateDir("Demo\\CBuilder"),
    /* 289 */ Extract("Demo\\CBuilder\\ZorvDemo.bpr", 291),
    /* 290 */ Extract("Demo\\CBuilder\\ZorvDemo.cpp", 292),
    /* 291 */ Extract("Demo\\CBuilder\\ZorvDemo.res", 293),
    /* 292 */ Extract("Demo\\CBuilder\\UMain.cpp", 294),
    /* 293 */ Extract("Demo\\CBuilder\\UMain.dfm", 295),
    /* 294 */ Extract("Demo\\CBuilder\\UMain.h", 296),
    /* 295 */ EndIfItem(itCBuilderDemo),

    // The product record, created last so that the uninstaller removes it first.
    /* 296 */ CreateRegKey(ProductRegKey, RegLocalMachine),
};
// clang-format on

namespace {

// Too many items do not compile; too few leave a zero item at the end.
constexpr bool EveryItemGiven() {
  for (const TScriptItem& item : ScriptItems)
    if (item.Opcode == 0) return false;
  return true;
}
static_assert(EveryItemGiven(), "the install script has exactly ScriptItemCount items");

}  // namespace
