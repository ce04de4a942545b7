// Built for the build machine with the address and undefined-behaviour
// sanitizers: feeds the undo log reader damaged and random logs and walks
// them in both directions from every offset. Any read outside the data is
// reported by the sanitizer and fails the run.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "undo/UUndoLog.h"

namespace {

std::string SampleLog(std::mt19937& rng) {
  std::string log(UndoLogMagic, UndoLogMagicSize);
  int records = static_cast<int>(rng() % 12);
  for (int i = 0; i < records; ++i) {
    TUndoRecord r;
    r.Kind = ukUndo | (rng() & 0xFFFF);
    r.Value = static_cast<int32_t>(rng());
    r.Base = static_cast<int32_t>(rng() % 8);
    r.Text.assign(rng() % 40, static_cast<char>('a' + rng() % 26));
    log += EncodeUndoRecord(r);
  }
  return log;
}

void Damage(std::string& log, std::mt19937& rng) {
  switch (rng() % 4) {
    case 0: log.resize(rng() % (log.size() + 1)); break;                 // cut short
    case 1: if (!log.empty()) log[rng() % log.size()] = static_cast<char>(rng()); break;
    case 2: log += std::string(rng() % 5, static_cast<char>(rng())); break;  // trailing bytes
    default: break;
  }
}

// Every call a reader may make, at every offset and limit of interest.
std::size_t Walk(const std::string& log) {
  std::size_t seen = 0;
  HasUndoLogMagic(log);
  std::size_t end = EndOfWholeRecords(log);
  if (end > log.size()) std::abort();
  TUndoRecord r;
  std::size_t length = 0;
  for (std::size_t offset = 0; offset <= log.size() + 2; ++offset) {
    for (std::size_t limit : {std::size_t(0), std::size_t(7), end, log.size(), log.size() + 3}) {
      if (ReadUndoRecordAt(log, offset, limit, r, length)) {
        if (offset + length > log.size() || offset + length > limit) std::abort();
        seen += r.Text.size();
      }
      if (ReadUndoRecordBefore(log, offset, limit, r, length)) {
        if (length > offset || offset > log.size() || offset - length < limit) std::abort();
        seen += r.Text.size();
      }
    }
  }
  return seen;
}

}  // namespace

int main() {
  std::mt19937 rng(20261218);
  std::size_t seen = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string log = SampleLog(rng);
    Damage(log, rng);
    seen += Walk(log);
  }
  std::printf("undo log reader: 3000 damaged logs walked, %zu text bytes read\n", seen);
  return 0;
}
