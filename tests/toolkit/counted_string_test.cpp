/*
 * Checks that a counted string holds at most 255 characters, and that appending works below that.
 */
#include "toolkit/counted_string.h"

#include <gtest/gtest.h>

#include <string>

using toolkit::CountedString;

TEST(CountedString, KeepsAtMost255Characters) {
  CountedString s(std::string(300, 'x'));
  EXPECT_EQ(s.size(), 255u);
  s += "more";
  EXPECT_EQ(s.size(), 255u);
  CountedString t("ab");
  t += 'c';
  EXPECT_EQ(t, "abc");
}
