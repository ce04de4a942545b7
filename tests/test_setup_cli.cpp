#include <gtest/gtest.h>

#include "setup/UCommandLine.h"

TEST(ParseCommandLine, TheLastSwitchDecides) {
  ParseCommandLine({"/C", "/X"});
  EXPECT_TRUE(ExtractOnly);
  EXPECT_FALSE(CopyOnly);
}
