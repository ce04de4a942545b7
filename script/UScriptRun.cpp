/*
 * Drives the runner through the script and puts an item's failure into words. The loop reports
 * progress and failures to the report, which can call the wording functions back. Those read the
 * runner's current item, Message and Failure, so they describe the right item only until
 * ScriptIndex moves on.
 */
#include "script/UScriptRun.h"

#include "ide/URunningIde.h"
#include "script/UOpcodeRules.h"
#include "script/UScriptLog.h"

namespace {

// The line without one of the install log's endings.
std::string WithoutEnding(std::string line) {
  // At most one ending is removed: "Copying a ...Success" first becomes "Copying a " and then
  // loses its blank below.
  for (const char* ending : {LogSuccess, LogFail, LogAlready}) {
    std::size_t n = std::char_traits<char>::length(ending);
    if (line.size() >= n && line.compare(line.size() - n, n, ending) == 0) {
      line.erase(line.size() - n);
      break;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();  // the copy items' blank before it
  return line;
}

std::string WholeOutputIn(const std::string& log) { return "The whole output is in " + log + "."; }

}  // namespace


int32_t RunWholeScript(TScript& runner, TScriptReport& report) {
  if (int32_t error = runner.Prepare()) {
    report.NoUndoLog(runner, static_cast<DWORD>(error));
    return error;
  }
  report.Begin(runner.ScriptCount());
  // Kept outside the loop so that an item without a caption of its own still shows the previous
  // step's text.
  std::string step;
  while (runner.ScriptIndex < runner.ScriptCount()) {
    ItemCaption(runner, step);
    report.Step(step);
    int32_t code = runner.RunItem();
    // A failing item never stops the run.
    if (code != 0) report.ItemFailed(runner, code);
    // The index moves only after ItemFailed, whose report may still ask for the current item, and
    // before Advanced, which expects it to name the next one.
    ++runner.ScriptIndex;
    report.Advanced(runner.ProgressStep());
  }
  return 0;
}

std::string ItemErrorHead(const TScript& runner, int32_t code) {
  // The system's formatter: the C runtime's would bring its locales along.
  char head[96];
  // The longest result is 74 characters and a terminator, so head is large enough. Item 12 with
  // opcode 0x000B, flag 0x0001 and code 5 ends in "ErrorCode=5h ScriptItemId=1000b".
  wsprintfA(head, "Error in ScriptItem=%d, ErrorCode=%xh ScriptItemId=%x", static_cast<int>(runner.ScriptIndex),
            static_cast<unsigned>(code), static_cast<unsigned>(ScriptItemId(runner.CurrentItem())));
  return head;
}

std::vector<std::string> ItemFailureLines(const TScript& runner) {
  const TItemFailure& failure = runner.Failure();
  std::vector<std::string> lines;
  if (failure.Empty()) return lines;
  lines.push_back(failure.Why);
  for (const std::string& line : failure.ToolLines) lines.push_back("    " + line);
  if (!failure.BuildLog.empty()) lines.push_back(WholeOutputIn(failure.BuildLog));
  return lines;
}

std::string ItemInWords(const TScript& runner) {
  // Only the first line counts; a Message that is empty or begins with a line break gives no
  // words, and the opcode's caption steps in.
  std::string line = runner.Message.substr(0, runner.Message.find_first_of("\r\n"));
  std::string words = WithoutEnding(line);
  if (words.empty()) {
    const TOpcodeRule* rule = OpcodeRule(runner.CurrentItem().Opcode);
    words = rule && rule->Caption ? rule->Caption : "Script item";
  }
  int32_t ide = runner.CurrentIde();
  return ide ? words + " for " + IdeTitle(ide) : words;
}

std::string ItemFailureLine(const TScript& runner, int32_t code) {
  std::string line = ItemErrorHead(runner, code) + " (" + ItemInWords(runner) + ")";
  const TItemFailure& failure = runner.Failure();
  if (failure.Empty()) return line;
  line += ": " + failure.Why;
  if (!failure.ToolLines.empty()) {
    line += " Its last lines:";
    // Tool lines a and b become " Its last lines: a | b."
    for (std::size_t i = 0; i < failure.ToolLines.size(); ++i) line += (i ? " | " : " ") + failure.ToolLines[i];
    line += ".";
  }
  if (!failure.BuildLog.empty()) line += " " + WholeOutputIn(failure.BuildLog);
  return line;
}
