/*
 * Holds a constant table that maps each script opcode to its behaviour, and answers questions
 * about it by lookup. OpcodeRule finds the row, and the three yes/no functions below it each fetch
 * that row and read a single flag, so a change of behaviour is made in the table and not in the
 * functions. Nothing here is written at run time, so calls may come in any order. The rows are
 * filled by position: their values must stay in the order of TOpcodeRule's fields, and since
 * several neighbouring fields are bool, two swapped values would still compile.
 */
#include "script/UOpcodeRules.h"

#include "script/UOperations.h"

// Copy-only mode runs the control items and the file work, but not
// siCopyFile: the script copies only the runtime packages that it builds,
// and copy-only mode builds none. It does make the product key, the product
// record's home, so that its removal takes the record away as after any
// other installation.
// clang-format off
const TOpcodeRule OpcodeRules[] = {
  // opcode             operation             caption               block end       tests       record    owned         payload copy-only profile /X         selects block-file checks
  {siCompilePackage,    OpCompilePackage,     "Compiling package",  0,              btNone,     rxPath,   ocNothing,    false,  false,    false,  exNothing, false,  false,     false},
  {siRegisterPackage,   OpRegisterPackage,    nullptr,              0,              btNone,     rxPath,   ocNothing,    false,  false,    true,   exNothing, false,  false,     false},
  {siAppendText,        OpAppendText,         nullptr,              0,              btNone,     rxPath,   ocNothing,    false,  false,    false,  exNothing, false,  false,     false},
  {siDeleteFile,        OpDeleteFile,         nullptr,              0,              btNone,     rxPath,   ocNothing,    false,  false,    false,  exNothing, false,  false,     false},
  {siRegisterHelp,      OpRegisterHelp,       nullptr,              0,              btNone,     rxPath,   ocHelpKey,    false,  false,    false,  exNothing, false,  false,     false},
  {siSetHelpFolder,     OpSetHelpFolder,      nullptr,              0,              btNone,     rxPath,   ocNothing,    false,  false,    false,  exNothing, false,  false,     false},
  {siCreateRegKey,      OpCreateRegKey,       nullptr,              0,              btNone,     rxPath,   ocProductKey, false,  true,     false,  exNothing, false,  false,     false},
  {siCheckFile,         OpCheckFile,          nullptr,              0,              btNone,     rxPath,   ocNothing,    false,  false,    false,  exNothing, false,  true,      true},
  {siAddSearchPath,     OpAddSearchPath,      nullptr,              0,              btNone,     rxPath,   ocNothing,    false,  false,    true,   exNothing, false,  false,     false},
  {siUninstallPrevious, OpUninstallPrevious,  nullptr,              0,              btNone,     rxPath,   ocNothing,    false,  false,    false,  exNothing, false,  false,     false},
  {siCopyFiles,         OpCopyFiles,          nullptr,              0,              btNone,     rxPath,   ocNothing,    false,  false,    false,  exNothing, false,  false,     false},
  {siDeleteFiles,       OpDeleteFiles,        nullptr,              0,              btNone,     rxPath,   ocNothing,    false,  false,    false,  exNothing, false,  false,     false},
  {siMergeFiles,        OpMergeFiles,         nullptr,              0,              btNone,     rxPath,   ocNothing,    false,  false,    false,  exNothing, false,  false,     false},
  {siIfProduct,         nullptr,              nullptr,              siEndIfProduct, btProducts, rxPath,   ocNothing,    false,  true,     false,  exNothing, false,  false,     false},
  {siEndIfProduct,      nullptr,              nullptr,              0,              btNone,     rxPath,   ocNothing,    false,  true,     false,  exNothing, false,  false,     false},
  {siSelectProduct,     OpSelectProduct,      nullptr,              0,              btNone,     rxPath,   ocNothing,    false,  true,     false,  exNothing, true,   false,     false},
  {siUndoInfo,          nullptr,              nullptr,              0,              btNone,     rxFact,   ocNothing,    false,  true,     false,  exNothing, false,  false,     false},
  {siIfItem,            nullptr,              nullptr,              siEndIfItem,    btItems,    rxPath,   ocNothing,    false,  true,     false,  exNothing, false,  false,     false},
  {siEndIfItem,         nullptr,              nullptr,              0,              btNone,     rxPath,   ocNothing,    false,  true,     false,  exNothing, false,  false,     false},
  {siCreateDirectory,   OpCreateDirectory,    "Creating directory", 0,              btNone,     rxPath,   ocFolder,     false,  true,     false,  exFolder,  false,  false,     false},
  {siExtractFile,       OpExtractFile,        "Copying file",       0,              btNone,     rxPath,   ocNothing,    true,   true,     false,  exPayload, false,  true,      false},
  {siClearDirectory,    OpClearDirectory,     nullptr,              0,              btNone,     rxPath,   ocNothing,    false,  true,     false,  exNothing, false,  false,     false},
  {siSetCurrentDir,     OpSetCurrentDir,      nullptr,              0,              btNone,     rxPath,   ocNothing,    false,  true,     false,  exNothing, false,  false,     false},
  {siExtractIfMissing,  OpExtractIfMissing,   nullptr,              0,              btNone,     rxPath,   ocNothing,    true,   true,     false,  exNothing, false,  false,     false},
  {siExtractIfNewer,    OpExtractIfNewer,     nullptr,              0,              btNone,     rxPath,   ocNothing,    true,   true,     false,  exNothing, false,  false,     false},
  {siRegisterUninstall, OpRegisterUninstall,  nullptr,              0,              btNone,     rxPath,   ocNothing,    false,  true,     false,  exNothing, false,  false,     false},
  {siCopyFile,          OpCopyFile,           nullptr,              0,              btNone,     rxTarget, ocNothing,    false,  false,    false,  exNothing, false,  false,     false},
};
// clang-format on
const std::size_t OpcodeRuleCount = sizeof OpcodeRules / sizeof OpcodeRules[0];

// Returns a pointer into the static table, so it stays valid for the whole run, callers may keep
// it, and nobody frees it. Callers must test for null before they read a field, as the functions
// below do.
const TOpcodeRule* OpcodeRule(uint16_t opcode) {
  // A linear search that compares opcodes, so the order of the rows has no effect on the result
  // and opcode values need not be contiguous. If two rows had the same opcode, the first would win
  // and the second would never be found.
  for (const TOpcodeRule& rule : OpcodeRules)
    if (rule.Opcode == opcode) return &rule;
  // An opcode without a row is an ordinary answer here, not an error; BlockFilesIn, for one, skips
  // such items.
  return nullptr;
}

// False means either that the row says no or that there is no row, so an unknown opcode counts as
// one that copy-only mode leaves out. For example, siExtractFile gives true, siCopyFile gives
// false.
bool RunsInCopyOnly(uint16_t opcode) {
  const TOpcodeRule* rule = OpcodeRule(opcode);
  // The null test must come first: && stops there for an unknown opcode, and the row is not read.
  return rule && rule->CopyOnly;
}

// This flag is separate from the row's Extraction: siExtractIfMissing and siExtractIfNewer give
// true here although their Extraction is exNothing, while siExtractFile has both. Don't use one in
// place of the other.
bool WritesPayload(uint16_t opcode) {
  const TOpcodeRule* rule = OpcodeRule(opcode);
  return rule && rule->WritesPayload;
}

// True for siRegisterPackage and siAddSearchPath alone; an opcode without a row gives false, so it
// isn't repeated for the profiles.
bool RegistersPerProfile(uint16_t opcode) {
  const TOpcodeRule* rule = OpcodeRule(opcode);
  return rule && rule->PerProfile;
}
