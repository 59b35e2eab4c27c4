// Whole numbers read from text, leniently (fields of files, typed entries) and
// strictly (options, script words).
#include <gtest/gtest.h>

#include <climits>

#include "common/wholenumber.h"

namespace {

// Leading blanks and a sign are accepted and reading stops at the first character that is no
// digit; without digits the value is 0. Out of range it saturates: 2147483648, one past INT32_MAX,
// gives INT32_MAX.
TEST(WholeNumber, LenientlyAsAtolReadsAField) {
  const struct {
    const char* text;
    int32_t want;
  } cases[] = {
      {"42", 42},        {"  42", 42},         {"\t-7 rest", -7}, {"+5", 5},
      {"12abc", 12},     {"abc", 0},           {"", 0},          {"-", 0},
      {"2147483647", INT32_MAX},  {"2147483648", INT32_MAX},    {"-2147483648", INT32_MIN},
      {"-99999999999999999999", INT32_MIN},    {"99999999999999999999", INT32_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(common::whole_value(c.text), c.want) << c.text;
  EXPECT_EQ(common::whole_value(nullptr), 0);
}

// Both bounds count as in range: -3 and 10 pass, -4 and 11 fail.
TEST(WholeNumber, StrictlyTheWholeTextInItsRange) {
  const struct {
    const char* text;
    bool ok;
    long want;
  } cases[] = {
      {"0", true, 0},      {"10", true, 10},    {"-3", true, -3},   {"11", false, 0},
      {"-4", false, 0},    {"+3", false, 0},    {" 3", false, 0},   {"3 ", false, 0},
      {"3x", false, 0},    {"", false, 0},      {"-", false, 0},
      {"99999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    // 99 lies outside -3 to 10, so no accepted text can produce it and a refused one must leave it
    // untouched.
    long v = 99;
    EXPECT_EQ(common::whole_number(c.text, -3, 10, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.want : 99) << c.text;
  }
}

}  // namespace
