// The registry and text helpers against Wine's real registry.
#include <gtest/gtest.h>

#include "common/UUtils.h"
#include "tests/support/ZTest.h"

using namespace ztest;

namespace {

std::string Bytes(const char* s, std::size_t n) { return std::string(s, n); }

}  // namespace

TEST(PlatformId, IsTheNtFamily) {
  EXPECT_EQ(PlatformId(), static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
}

TEST(ReadRegString, TakesOnlyStringValues) {
  TScratchKey key;
  SetRegValue(key.Root(), key.Path(), "plain", REG_SZ, Bytes("abc\0", 4));
  SetRegValue(key.Root(), key.Path(), "empty", REG_SZ, Bytes("\0", 1));
  SetRegValue(key.Root(), key.Path(), "nodata", REG_SZ, "");
  SetRegValue(key.Root(), key.Path(), "unterminated", REG_SZ, "abc");
  SetRegValue(key.Root(), key.Path(), "expand", REG_EXPAND_SZ, Bytes("%TEMP%\0", 7));
  SetRegValue(key.Root(), key.Path(), "multi", REG_MULTI_SZ, Bytes("a\0b\0\0", 5));
  SetRegValue(key.Root(), key.Path(), "dword", REG_DWORD, Bytes("\1\0\0\0", 4));

  struct Case {
    const char* Name;
    bool Ok;
    const char* Text;
  } cases[] = {
      {"plain", true, "abc"},
      {"empty", true, ""},          // an existing empty value
      {"nodata", true, ""},         // no data at all: empty, not an underflow
      {"unterminated", true, "abc"},  // stored without its zero: keeps its last character
      {"expand", false, ""},        // REG_EXPAND_SZ is refused
      {"multi", false, ""},
      {"dword", false, ""},
      {"missing", false, ""},
  };
  for (const Case& c : cases) {
    std::string text = "left over";
    EXPECT_EQ(ReadRegString(key.Root(), key.Path(), c.Name, text), c.Ok) << c.Name;
    EXPECT_EQ(text, c.Text) << c.Name;
  }
  std::string text = "left over";
  EXPECT_FALSE(ReadRegString(key.Root(), key / "no such key", "plain", text));
  EXPECT_EQ(text, "");
}

TEST(ReadRegDword, TakesAnyValueOfAtMostFourBytes) {
  TScratchKey key;
  SetRegValue(key.Root(), key.Path(), "dword", REG_DWORD, Bytes("\x78\x56\x34\x12", 4));
  SetRegValue(key.Root(), key.Path(), "three", REG_SZ, Bytes("abc\0", 4));
  SetRegValue(key.Root(), key.Path(), "long", REG_SZ, Bytes("abcd\0", 5));
  DWORD v = 7;
  EXPECT_TRUE(ReadRegDword(key.Root(), key.Path(), "dword", v));
  EXPECT_EQ(v, 0x12345678u);
  // Three characters and the terminator: their raw bytes as the number.
  EXPECT_TRUE(ReadRegDword(key.Root(), key.Path(), "three", v));
  EXPECT_EQ(v, 0x00636261u);
  v = 7;
  EXPECT_FALSE(ReadRegDword(key.Root(), key.Path(), "long", v));
  EXPECT_EQ(v, 0u);
  v = 7;
  EXPECT_FALSE(ReadRegDword(key.Root(), key.Path(), "missing", v));
  EXPECT_EQ(v, 0u);
  v = 7;
  EXPECT_FALSE(ReadRegDword(key.Root(), key / "none", "dword", v));
  EXPECT_EQ(v, 0u);
}

TEST(WriteRegString, CreatesTheWholeKeyPath) {
  TScratchKey key;
  std::string deep = key / "A\\B\\C";
  ASSERT_TRUE(WriteRegString(key.Root(), deep, "name", "value"));
  DWORD type = 0;
  std::string data;
  ASSERT_TRUE(GetRegValue(key.Root(), deep, "name", type, data));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(data, Bytes("value\0", 6));  // the text and one terminating zero

  ASSERT_TRUE(WriteRegDword(key.Root(), key / "D", "n", 0xCAFEu));
  ASSERT_TRUE(GetRegValue(key.Root(), key / "D", "n", type, data));
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(data, Bytes("\xFE\xCA\0\0", 4));

  EXPECT_TRUE(CreateRegKey(key.Root(), key / "E\\F"));
  EXPECT_TRUE(KeyExists(key.Root(), key / "E\\F"));
  EXPECT_TRUE(CreateRegKey(key.Root(), key / "E\\F"));  // an existing key is simply opened
}

TEST(DeleteRegValue, RemovesOneValue) {
  TScratchKey key;
  SetRegValue(key.Root(), key.Path(), "a", REG_SZ, Bytes("1\0", 2));
  SetRegValue(key.Root(), key.Path(), "b", REG_SZ, Bytes("2\0", 2));
  EXPECT_TRUE(DeleteRegValue(key.Root(), key.Path(), "a"));
  DWORD type;
  std::string data;
  EXPECT_FALSE(GetRegValue(key.Root(), key.Path(), "a", type, data));
  EXPECT_TRUE(GetRegValue(key.Root(), key.Path(), "b", type, data));
  EXPECT_FALSE(DeleteRegValue(key.Root(), key.Path(), "a"));
  EXPECT_FALSE(DeleteRegValue(key.Root(), key / "none", "b"));
}

TEST(DeleteRegKeyTree, RemovesThreeLevelsOfSubkeys) {
  TScratchKey key;
  std::string top = key / "Top";
  for (const char* sub : {"1\\1a\\1a1", "1\\1a\\1a2", "1\\1b", "2\\2a\\2a1", "3"})
    ASSERT_TRUE(WriteRegString(key.Root(), top + "\\" + sub, "v", "x"));
  SetRegValue(key.Root(), key.Path(), "keep", REG_SZ, Bytes("k\0", 2));
  EXPECT_TRUE(DeleteRegKeyTree(key.Root(), top));
  EXPECT_FALSE(KeyExists(key.Root(), top));
  // The scratch key holds a value, so the pruning stops there.
  EXPECT_TRUE(KeyExists(key.Root(), key.Path()));
}

TEST(DeleteRegKeyTree, PrunesTheAncestorsThatHeldNothingElse) {
  // Software\A\B\C in HKEY_LOCAL_MACHINE: A has a value and B holds only C.
  TScratchKey key(HKEY_LOCAL_MACHINE);
  std::string a = key / "A", b = a + "\\B", c = b + "\\C";
  ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, c + "\\Deeper", "v", "x"));
  ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, a, "value", "x"));
  EXPECT_TRUE(DeleteRegKeyTree(HKEY_LOCAL_MACHINE, c));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, c));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, b));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, a));

  // A parent with another subkey stays too.
  ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, a + "\\X\\Y"));
  ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, a + "\\X\\Z"));
  EXPECT_TRUE(DeleteRegKeyTree(HKEY_LOCAL_MACHINE, a + "\\X\\Y"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, a + "\\X\\Z"));
}

TEST(DeleteRegKeyTree, PrunesNoFurtherThanTheKeyToKeep) {
  // An entry of a list key that holds nothing else, as Add/Remove Programs
  // does in a bare prefix: the list key itself stays.
  TScratchKey key(HKEY_LOCAL_MACHINE);
  std::string list = key / "Uninstall";
  ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, list + "\\zorvane\\Sub"));
  EXPECT_TRUE(DeleteRegKeyTree(HKEY_LOCAL_MACHINE, list + "\\zorvane", list));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, list + "\\zorvane"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, list));
  // Compared without regard to letter case, as the registry does.
  ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, list + "\\zorvane"));
  EXPECT_TRUE(DeleteRegKeyTree(HKEY_LOCAL_MACHINE, list + "\\zorvane", LowerCase(list)));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, list));
}

TEST(DeleteRegKeyTree, ChangesNothingForAMissingKey) {
  TScratchKey key;
  ASSERT_TRUE(CreateRegKey(key.Root(), key / "Only"));
  EXPECT_FALSE(DeleteRegKeyTree(key.Root(), key / "Only\\Missing"));
  EXPECT_TRUE(KeyExists(key.Root(), key / "Only"));
}

TEST(DeleteRegKeyTree, KeepsAFirstLevelKeyButEmptiesIt) {
  // A key directly under the root has no parent to be deleted from.
  const std::string top = "ZorvaneTestTop";
  ASSERT_TRUE(CreateRegKey(HKEY_CURRENT_USER, top + "\\Sub"));
  EXPECT_TRUE(DeleteRegKeyTree(HKEY_CURRENT_USER, top));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, top));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, top + "\\Sub"));
  DeleteKeyTree(HKEY_CURRENT_USER, top);
}

TEST(FindText, FindsTheFirstOccurrenceByteForByte) {
  struct Case {
    const char* Text;
    const char* Pattern;
    std::size_t Position;
  } cases[] = {
      {"aaab", "aab", 2},  // a partial match that fails is retried one further on
      {"abc", "abc", 1},
      {"abcabc", "c", 3},
      {"abc", "C", 0},     // case matters
      {"abc", "abcd", 0},
      {"", "a", 0},
      {"abc", "", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FindText(c.Text, c.Pattern), c.Position) << c.Text << " / " << c.Pattern;
}

TEST(LastCharPos, FindsTheLastOccurrence) {
  EXPECT_EQ(LastCharPos("C:\\A\\B", '\\'), 5u);
  EXPECT_EQ(LastCharPos("abc", 'a'), 1u);
  EXPECT_EQ(LastCharPos("abc", 'x'), 0u);
  EXPECT_EQ(LastCharPos("", '\\'), 0u);
}
