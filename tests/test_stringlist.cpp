// The string list against Wine's real locale functions and file system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/UHandles.h"
#include "common/UqnwStringList.h"
#include "tests/support/ZTest.h"

using namespace ztest;

namespace {

TqnwStringList ListOf(const std::vector<std::string>& entries) {
  TqnwStringList list;
  for (const std::string& e : entries) list.Append(e);
  return list;
}

std::vector<std::string> EntriesOf(const TqnwStringList& list) {
  std::vector<std::string> entries;
  for (int32_t i = 0; i < list.Count(); ++i) entries.push_back(list.Get(i));
  return entries;
}

// The files in a folder, as a test of what a save left behind.
std::vector<std::string> Files(const TTempDir& dir) { return ListFiles(dir.Path()); }

}  // namespace

TEST(StringListCompare, UsesTheCaseSensitiveStringSort) {
  EXPECT_LT(TqnwStringList::Compare("a", "b"), 0);
  EXPECT_GT(TqnwStringList::Compare("b", "a"), 0);
  EXPECT_EQ(TqnwStringList::Compare("abc", "abc"), 0);
  EXPECT_EQ(TqnwStringList::Compare("", ""), 0);
  EXPECT_LT(TqnwStringList::Compare("", "a"), 0);
  // Letter case makes different entries.
  EXPECT_NE(TqnwStringList::Compare("a", "A"), 0);
  // SORT_STRINGSORT: the hyphen is a symbol that sorts before letters (a
  // word sort would ignore it and put "a-b" after "ab").
  EXPECT_LT(TqnwStringList::Compare("a-b", "ab"), 0);
  // The explicit lengths: a zero byte inside an entry is compared too.
  EXPECT_NE(TqnwStringList::Compare(std::string("a\0b", 3), std::string("a\0c", 3)), 0);
}

struct FindCase {
  uint8_t Duplicates;
  const char* Wanted;
  bool Found;
  int32_t Index;
};

TEST(StringListFind, HalvesAndHonoursDuplicates) {
  TqnwStringList list = ListOf({"x", "y", "y", "y", "z"});
  const FindCase cases[] = {
      {1, "y", true, 1},   // goes on to the left: the first of the equal entries
      {0, "y", true, 2},   // stops at the one the halving met first
      {0, "x", true, 0},
      {1, "z", true, 4},
      {0, "w", false, 0},  // before everything
      {0, "yy", false, 4}, // between the last y and z
      {1, "zz", false, 5}, // after everything: the insertion point is Count
  };
  for (const FindCase& c : cases) {
    list.Duplicates = c.Duplicates;
    int32_t index = -7;
    EXPECT_EQ(list.Find(c.Wanted, index), c.Found) << c.Wanted << " dup " << int(c.Duplicates);
    EXPECT_EQ(index, c.Index) << c.Wanted << " dup " << int(c.Duplicates);
    EXPECT_EQ(list.IndexOf(c.Wanted), c.Found ? c.Index : -1) << c.Wanted;
  }

  TqnwStringList empty;
  int32_t index = -7;
  EXPECT_FALSE(empty.Find("a", index));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(empty.IndexOf("a"), -1);
}

TEST(StringListAdd, BuildsASortedListWithEqualEntriesSideBySide) {
  TqnwStringList list;
  for (const char* s : {"pear", "Apple", "fig", "apple", "fig", "banana", ""}) list.Add(s);
  std::vector<std::string> entries = EntriesOf(list);
  ASSERT_EQ(entries.size(), 7u);
  for (std::size_t i = 1; i < entries.size(); ++i)
    EXPECT_LE(TqnwStringList::Compare(entries[i - 1], entries[i]), 0) << entries[i - 1] << " / " << entries[i];
  EXPECT_EQ(entries.front(), "");
  EXPECT_GE(list.IndexOf("apple"), 0);
  EXPECT_GE(list.IndexOf("Apple"), 0);
  EXPECT_NE(list.IndexOf("apple"), list.IndexOf("Apple"));
  int32_t fig = list.IndexOf("fig");
  EXPECT_TRUE(list.Get(fig - 1) == "fig" || list.Get(fig + 1) == "fig");
}

TEST(StringListSlots, GrowByTheBlockAndSurviveClear) {
  TqnwStringList list;
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 0);
  EXPECT_EQ(list.Append("first"), 0);
  EXPECT_EQ(list.Capacity(), 1024);
  for (int i = 1; i < 1024; ++i) list.Append("e");
  EXPECT_EQ(list.Capacity(), 1024);  // full, but nothing more was asked for
  EXPECT_EQ(list.Append("last"), 1024);
  EXPECT_EQ(list.Capacity(), 2048);
  EXPECT_EQ(list.Count(), 1025);

  // Out of range reads give an empty entry.
  EXPECT_EQ(list.Get(-1), "");
  EXPECT_EQ(list.Get(1025), "");
  EXPECT_EQ(list.Get(1024), "last");

  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 2048);
  EXPECT_EQ(list.Get(0), "");
}

TEST(StringListInsert, ShiftsTheRestAndRefusesAnIndexOutOfRange) {
  TqnwStringList list = ListOf({"b", "d"});
  list.Insert(0, "a");
  list.Insert(2, "c");
  list.Insert(4, "e");  // at Count: the end
  list.Insert(6, "x");  // beyond Count
  list.Insert(-1, "x");
  EXPECT_EQ(EntriesOf(list), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

struct TextCase {
  const char* Text;
  std::vector<std::string> Lines;
};

TEST(StringListSetText, SplitsAtEveryKindOfLineBreak) {
  const TextCase cases[] = {
      {"a\r\nb", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\n\rb", {"a", "", "b"}},    // LF CR ends two lines
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\r\n", {"a"}},              // a break at the end adds no entry
      {"\r\n", {""}},
      {"a", {"a"}},                  // a last line without break still counts
      {"", {}},
  };
  for (const TextCase& c : cases) {
    TqnwStringList list;
    list.SetText(c.Text);
    EXPECT_EQ(EntriesOf(list), c.Lines) << '"' << c.Text << '"';
  }

  // It appends: nothing is cleared first.
  TqnwStringList list = ListOf({"kept"});
  list.SetText("x\ny");
  EXPECT_EQ(EntriesOf(list), (std::vector<std::string>{"kept", "x", "y"}));
}

struct RoundTripCase {
  std::string Read;
  std::vector<std::string> Lines;
  std::string Written;
};

TEST(StringListFiles, LoadAndSaveByteForByte) {
  const RoundTripCase cases[] = {
      {"one\r\n\r\nthree", {"one", "", "three"}, "one\r\n\r\nthree\r\n"},
      {"one\r\n\r\nthree\r\n", {"one", "", "three"}, "one\r\n\r\nthree\r\n"},
      {"a\nb\nc\n", {"a", "b", "c"}, "a\r\nb\r\nc\r\n"},        // LF only: saved with CR LF
      {std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}, "a\r\nb\r\n"}, // a zero byte ends the text
      {"", {}, ""},
  };
  TTempDir dir;
  for (const RoundTripCase& c : cases) {
    WriteFileBytes(dir / "in.txt", c.Read);
    TqnwStringList list = ListOf({"left over"});
    list.LoadFromFile(dir / "in.txt");
    EXPECT_EQ(EntriesOf(list), c.Lines);
    list.SaveToFile(dir / "out.txt");
    EXPECT_EQ(ReadFileBytes(dir / "out.txt"), c.Written);
  }
  EXPECT_EQ(Files(dir), (std::vector<std::string>{"in.txt", "out.txt"}));
}

TEST(StringListFiles, AMissingOrLockedFileLoadsAsEmpty) {
  TTempDir dir;
  TqnwStringList list = ListOf({"old"});
  list.LoadFromFile(dir / "missing.txt");
  EXPECT_EQ(list.Count(), 0);

  WriteFileBytes(dir / "held.txt", "a\r\nb\r\n");
  TFileHandle holder(CreateFileA((dir / "held.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder.Valid());
  list.Append("old");
  list.LoadFromFile(dir / "held.txt");
  EXPECT_EQ(list.Count(), 0);
}

TEST(StringListFiles, WritesEntriesAroundAndBeyondTheBufferWhole) {
  const std::size_t room = TqnwStringList::WriteBufferSize;
  std::vector<std::string> entries = {
      "first",
      std::string(room - 2, 'f'),  // fills the buffer exactly with its CR LF
      std::string(room - 1, 'o'),  // one byte too long for the buffer
      "between",
      std::string(3 * room, 'b'),  // far longer than the buffer
      std::string(room - 10, 'n'),
      "last",
  };
  for (int i = 0; i < 3000; ++i) entries.push_back("line " + std::to_string(i));
  std::string expected;
  for (const std::string& e : entries) expected += e + "\r\n";

  TTempDir dir;
  TqnwStringList list;
  for (const std::string& e : entries) list.Append(e);
  list.SaveToFile(dir / "big.txt");
  EXPECT_EQ(ReadFileBytes(dir / "big.txt"), expected);

  TqnwStringList back;
  back.LoadFromFile(dir / "big.txt");
  EXPECT_EQ(EntriesOf(back), entries);
}

TEST(StringListFiles, SaveReplacesAndCreates) {
  TTempDir dir;
  WriteFileBytes(dir / "keys.als", "a much longer old content\r\nthat must not survive\r\n");
  ListOf({"new"}).SaveToFile(dir / "keys.als");
  EXPECT_EQ(ReadFileBytes(dir / "keys.als"), "new\r\n");
  TqnwStringList().SaveToFile(dir / "keys.als");  // an empty list: an empty file
  EXPECT_EQ(ReadFileBytes(dir / "keys.als"), "");
  ListOf({"made"}).SaveToFile(dir / "fresh.als");
  EXPECT_EQ(ReadFileBytes(dir / "fresh.als"), "made\r\n");
  EXPECT_EQ(Files(dir), (std::vector<std::string>{"fresh.als", "keys.als"}));
}

TEST(StringListFiles, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  TTempDir dir;
  const std::string old = "alpha\r\nbeta\r\n";
  const std::string target = dir / "keys.als";
  TqnwStringList list = ListOf({"replacement"});

  {  // Another program holds the file open without sharing.
    WriteFileBytes(target, old);
    TFileHandle holder(CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder.Valid());
    list.SaveToFile(target);
    holder.Reset();
    EXPECT_EQ(ReadFileBytes(target), old);
    EXPECT_EQ(Files(dir), std::vector<std::string>{"keys.als"});
  }
  {  // Held open with every kind of sharing: still another program's file.
    TFileHandle holder(CreateFileA(target.c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder.Valid());
    list.SaveToFile(target);
    holder.Reset();
    EXPECT_EQ(ReadFileBytes(target), old);
    EXPECT_EQ(Files(dir), std::vector<std::string>{"keys.als"});
  }
  {  // Mapped into memory, its handle closed: the file cannot be replaced.
     // Wine lets the new content be written in full first, so the complete
     // copy is the one that has to go again.
    TFileHandle file(CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file.Valid());
    THandle mapping(CreateFileMappingA(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    ASSERT_TRUE(mapping.Valid());
    void* view = MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    mapping.Reset();
    file.Reset();
    list.SaveToFile(target);
    UnmapViewOfFile(view);
    EXPECT_EQ(ReadFileBytes(target), old);
    EXPECT_EQ(Files(dir), std::vector<std::string>{"keys.als"});
  }
  // A folder that does not exist: nothing is made.
  list.SaveToFile(dir / "nowhere\\keys.als");
  EXPECT_FALSE(DirExists(dir / "nowhere"));
  EXPECT_EQ(Files(dir), std::vector<std::string>{"keys.als"});
}
