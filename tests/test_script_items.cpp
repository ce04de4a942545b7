#include <gtest/gtest.h>

#include "script/UScriptItems.h"

TEST(ScriptItems, HasTheItemIdsOfTheTable) {
  EXPECT_EQ(ScriptItemId(ScriptItems[296]), 0x0003000Fu);
  EXPECT_EQ(ScriptItemId(ScriptItems[30]), 0x00018012u);
  EXPECT_EQ(ScriptItemId(ScriptItems[29]), 0x00008011u);
}
