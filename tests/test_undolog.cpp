// The undo log format: the bytes of a record, the magic, and reading records
// back in both directions without ever leaving the data.
#include <gtest/gtest.h>

#include <vector>

#include "undo/UUndoLog.h"

namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

TUndoRecord Record(uint32_t kind, int32_t value, int32_t base, const std::string& text) {
  TUndoRecord r;
  r.Kind = kind;
  r.Value = value;
  r.Base = base;
  r.Text = text;
  return r;
}

void ExpectSame(const TUndoRecord& a, const TUndoRecord& b) {
  EXPECT_EQ(a.Kind, b.Kind);
  EXPECT_EQ(a.Value, b.Value);
  EXPECT_EQ(a.Base, b.Base);
  EXPECT_EQ(a.Text, b.Text);
}

// A log as the setup program writes it: facts, ufReverse, some records.
std::vector<TUndoRecord> SampleRecords() {
  return {
      Record(0x0001400E, 1, 0, "Zorvane component"),
      Record(0x0001400E, 4, 0, "C:\\Tools\\Zorvane"),
      Record(0x0001400E, 6, 0, ""),
      Record(0x00018001, 0, 3, ""),
      Record(0x00014009, 6, 0, ""),
      Record(0x0001000A, 1, 4, "\r\n:Link zorvane.hlp"),
      Record(0x0003000F, static_cast<int32_t>(0x80000002), 0, "Software\\Quorvelworks\\Zorvane"),
  };
}

std::string SampleLog(std::vector<std::size_t>* boundaries = nullptr) {
  std::string log = UndoLogMagic;
  if (boundaries) boundaries->push_back(log.size());
  for (const TUndoRecord& r : SampleRecords()) {
    log += EncodeUndoRecord(r);
    if (boundaries) boundaries->push_back(log.size());
  }
  return log;
}

}  // namespace

TEST(UndoRecord, EncodesTheDocumentedBytes) {
  struct Case {
    const char* What;
    TUndoRecord In;
    std::string Out;
  };
  const Case cases[] = {
      {"siSelectProduct 3", Record(0x00014009, 3, 0, ""),
       Bytes({0x09, 0x40, 0x01, 0x00, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0})},
      {"ufReverse", Record(0x0001400E, 6, 0, ""),
       Bytes({0x0E, 0x40, 0x01, 0x00, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0})},
      {"destination folder", Record(0x00018001, 0, 3, ""),
       Bytes({0x01, 0x80, 0x01, 0x00, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 16, 0})},
      // The text keeps its leading CR LF: 19 bytes, 35 in all.
      {"Link line", Record(0x0001000A, 2, 4, "\r\n:Link zorvane.hlp"),
       Bytes({0x0A, 0x00, 0x01, 0x00, 2, 0, 0, 0, 4, 0, 0, 0, 19, 0}) + "\r\n:Link zorvane.hlp" +
           Bytes({35, 0})},
      {"ufRootPath", Record(0x0001400E, 4, 0, "C:\\Tools\\Zorvane"),
       Bytes({0x0E, 0x40, 0x01, 0x00, 4, 0, 0, 0, 0, 0, 0, 0, 16, 0}) + "C:\\Tools\\Zorvane" +
           Bytes({32, 0})},
      // The skippable product key: Flags bit 1, the root key as a number.
      {"product key", Record(0x0003000F, static_cast<int32_t>(0x80000002), 0, "K"),
       Bytes({0x0F, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x80, 0, 0, 0, 0, 1, 0, 'K', 17, 0})},
      // Negative numbers are written as their two's complement.
      {"negative base", Record(0x00010000, -1, -2, ""),
       Bytes({0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 16, 0})},
  };
  for (const Case& c : cases) {
    std::string bytes = EncodeUndoRecord(c.In);
    EXPECT_EQ(bytes, c.Out) << c.What;
    EXPECT_EQ(bytes.size(), c.In.Length()) << c.What;
  }
}

TEST(UndoRecord, LongestTextKeepsRecordLengthExact) {
  // RecordLength is 16 bits: 65519 text bytes is the most that fits.
  std::string bytes = EncodeUndoRecord(Record(0x00018002, 0, 3, std::string(UndoTextMax, 'x')));
  ASSERT_EQ(bytes.size(), 65535u);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), Bytes({0xFF, 0xFF}));
  // A longer text is cut to fit rather than wrapping the length.
  bytes = EncodeUndoRecord(Record(0x00018002, 0, 3, std::string(UndoTextMax + 5, 'x')));
  EXPECT_EQ(bytes.size(), 65535u);
  TUndoRecord back;
  std::size_t length = 0;
  ASSERT_TRUE(ReadUndoRecordAt(bytes, 0, bytes.size(), back, length));
  EXPECT_EQ(back.Text.size(), UndoTextMax);
}

TEST(UndoLogMagic, AcceptsFiveCapitalsAndTwoDigits) {
  struct Case {
    std::string Data;
    bool Accepted;
  };
  const Case cases[] = {
      {"UNQNW01", true},
      {"UNQNW99", true},           // the digits are not compared with anything
      {"UNQNW00rest", true},       // records may follow
      {"UNQNWab", false},          // letters for digits
      {"UNQNW0a", false},
      {"UNQNW/1", false},          // the characters around '0'..'9'
      {"UNQNW1:", false},
      {"unqnw01", false},          // case-sensitive
      {"UNQNw01", false},
      {"UNQNW0", false},           // 6 bytes
      {"", false},
      {std::string("UNQ\0W01", 7), false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasUndoLogMagic(c.Data), c.Accepted) << c.Data;
}

TEST(UndoLogRead, WalksTheSameRecordsForwardAndBackward) {
  std::vector<std::size_t> boundaries;
  std::string log = SampleLog(&boundaries);
  std::vector<TUndoRecord> expected = SampleRecords();

  std::size_t at = UndoLogMagicSize;
  TUndoRecord r;
  std::size_t length = 0;
  for (const TUndoRecord& e : expected) {
    ASSERT_TRUE(ReadUndoRecordAt(log, at, log.size(), r, length));
    ExpectSame(r, e);
    EXPECT_EQ(length, e.Length());
    at += length;
  }
  EXPECT_EQ(at, log.size());
  EXPECT_FALSE(ReadUndoRecordAt(log, at, log.size(), r, length));

  std::size_t end = log.size();
  for (auto e = expected.rbegin(); e != expected.rend(); ++e) {
    ASSERT_TRUE(ReadUndoRecordBefore(log, end, UndoLogMagicSize, r, length));
    ExpectSame(r, *e);
    end -= length;
  }
  EXPECT_EQ(end, UndoLogMagicSize);
  EXPECT_FALSE(ReadUndoRecordBefore(log, end, UndoLogMagicSize, r, length));
  EXPECT_EQ(EndOfWholeRecords(log), log.size());
}

TEST(UndoLogRead, StaysInsideItsLimits) {
  std::vector<std::size_t> b;
  std::string log = SampleLog(&b);
  TUndoRecord r;
  std::size_t length = 0;
  // Forward: a record that reaches past the limit is not whole.
  EXPECT_FALSE(ReadUndoRecordAt(log, b[1], b[2] - 1, r, length));
  EXPECT_TRUE(ReadUndoRecordAt(log, b[1], b[2], r, length));
  // A limit past the data, or an offset past the limit.
  EXPECT_FALSE(ReadUndoRecordAt(log, b[1], log.size() + 1, r, length));
  EXPECT_FALSE(ReadUndoRecordAt(log, log.size() + 16, log.size(), r, length));
  // Backward: a record that begins before the limit is not read.
  EXPECT_FALSE(ReadUndoRecordBefore(log, b[2], b[1] + 1, r, length));
  EXPECT_TRUE(ReadUndoRecordBefore(log, b[2], b[1], r, length));
  EXPECT_FALSE(ReadUndoRecordBefore(log, log.size() + 2, 0, r, length));
  EXPECT_FALSE(ReadUndoRecordBefore(log, 1, 0, r, length));
}

TEST(UndoLogRead, RefusesRecordsWhoseLengthsPointOutside) {
  std::string record = EncodeUndoRecord(Record(0x00018002, 0, 3, "file.txt"));  // 24 bytes
  struct Case {
    const char* What;
    std::size_t At;  // where two bytes are overwritten
    int Low, High;
  };
  const Case cases[] = {
      {"RecordLength before the magic", 22, 0xFF, 0xFF},
      {"RecordLength 0", 22, 0, 0},
      {"RecordLength below 16", 22, 15, 0},
      {"RecordLength one short", 22, 23, 0},
      {"RecordLength one long", 22, 25, 0},
      {"TextLength past the end", 12, 0xFF, 0x7F},
      {"TextLength one long", 12, 9, 0},
      {"TextLength one short", 12, 7, 0},
  };
  for (const Case& c : cases) {
    std::string log = std::string(UndoLogMagic) + record;
    log[UndoLogMagicSize + c.At] = static_cast<char>(c.Low);
    log[UndoLogMagicSize + c.At + 1] = static_cast<char>(c.High);
    TUndoRecord r;
    std::size_t length = 0;
    EXPECT_FALSE(ReadUndoRecordAt(log, UndoLogMagicSize, log.size(), r, length)) << c.What;
    EXPECT_FALSE(ReadUndoRecordBefore(log, log.size(), UndoLogMagicSize, r, length)) << c.What;
    EXPECT_EQ(EndOfWholeRecords(log), UndoLogMagicSize) << c.What;
  }
}

TEST(UndoLogRead, EndOfWholeRecordsAtEveryCut) {
  std::vector<std::size_t> boundaries;
  std::string log = SampleLog(&boundaries);
  for (std::size_t cut = 0; cut <= log.size(); ++cut) {
    std::string part = log.substr(0, cut);
    std::size_t expected = cut < UndoLogMagicSize ? cut : UndoLogMagicSize;
    for (std::size_t b : boundaries)
      if (b <= cut) expected = b;
    EXPECT_EQ(EndOfWholeRecords(part), expected) << "cut at " << cut;
  }
  // The magic alone: no record at all.
  EXPECT_EQ(EndOfWholeRecords(UndoLogMagic), UndoLogMagicSize);
}
