/*
 * Produces the text a test compares a run's output with, and puts binary undo logs into lines that
 * such a text can hold. Golden works in two directions: normally it fills a fixture's placeholders
 * with this run's values, while in write mode it turns the values found in the actual text back
 * into placeholders and saves the result. UndoListing decodes one record after another and encodes
 * each again to check it against the log's bytes.
 */
#include "tests/support/ZGolden.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tests/support/ZTest.h"
#include "undo/UUndoLog.h"

namespace ztest {

namespace {

// The search resumes behind the inserted text, so a replacement that contains from is not replaced
// again: a to aa turns aba into aabaa. An empty from would be found again and again without end,
// hence the early return.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

bool WriteMode() {
  const char* flag = std::getenv("ZORV_WRITE_GOLDEN");
  return flag && std::string(flag) == "1";
}

// A record's text on one line: CR and LF as <CR> and <LF>, any other byte
// outside printable ASCII as <xNN>.
std::string Printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\r') {
      out += "<CR>";
    } else if (c == '\n') {
      out += "<LF>";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<x%02X>", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

std::string Golden(const std::string& name, const TPlaceholders& values, const std::string& actual) {
  if (WriteMode()) {
    // The longest value first: an IDE's help folder before the IDE's own.
    TPlaceholders byLength = values;
    // Were C:\A replaced before C:\A\Help, the longer value would no longer be found. Values of
    // equal length keep the caller's order.
    std::stable_sort(byLength.begin(), byLength.end(),
                     [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
    std::string text = actual;
    for (const auto& [placeholder, value] : byLength) text = ReplaceAll(text, value, placeholder);
    MakeDirs(BuildDir() + "\\golden");
    WriteFileBytes(BuildDir() + "\\golden\\" + name, text);
    std::printf("wrote %s\n", (BuildDir() + "\\golden\\" + name).c_str());
    return actual;
  }
  std::string text = ReadFileBytes(BuildDir() + "\\tests\\fixtures\\golden\\" + name);
  if (text.empty()) return "(golden fixture " + name + " missing or empty)";
  for (const auto& [placeholder, value] : values) text = ReplaceAll(text, placeholder, value);
  return text;
}

std::string UndoListing(const std::string& log) {
  std::string listing = log.compare(0, UndoLogMagicSize, UndoLogMagic) == 0 ? "" : "(no magic)\n";
  std::size_t at = UndoLogMagicSize, length = 0;
  TUndoRecord record;
  while (ReadUndoRecordAt(log, at, log.size(), record, length)) {
    char head[48];
    // At most 8 + 1 + 11 + 1 + 11 + 1 characters and the terminator go into head, 34 bytes. The
    // blank after the base is left out when the record has no text.
    std::snprintf(head, sizeof head, record.Text.empty() ? "%08lX %d %d" : "%08lX %d %d ", static_cast<unsigned long>(record.Kind),
                  static_cast<int>(record.Value), static_cast<int>(record.Base));
    listing += head + Printable(record.Text) + "\n";
    // The listing stands for the bytes: a record that the encoder would
    // write otherwise shows.
    if (log.compare(at, length, EncodeUndoRecord(record)) != 0) listing += "(the record above is not as encoded)\n";
    at += length;
  }
  if (at < log.size()) listing += "(" + std::to_string(log.size() - at) + " bytes after the last record)\n";
  return listing;
}

}  // namespace ztest
