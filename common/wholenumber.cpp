/*
 * Turns decimal text into integers by two routes: whole_value clamps and ignores what follows the
 * digits, while whole_number refuses anything unexpected.
 */
#include "common/wholenumber.h"

#include <charconv>

namespace common {

const char* skip_blanks(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') p++;
  return p;
}

int32_t whole_value(const char* text) {
  if (text == nullptr) return 0;
  const char* p = skip_blanks(text);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t v = 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    v = v * 10 + (*p - '0');
    // The cap is 2147483648, one above INT32_MAX, so "-2147483648" comes out exact while the
    // positive value drops to 2147483647.
    if (v > INT32_MAX + int64_t{1}) v = INT32_MAX + int64_t{1};  // held, not wrapped
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int32_t>(v);
}

bool whole_number(std::string_view text, long lo, long hi, long* out) {
  long v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  // For "12x" p stops at the x, so the text is refused and *out keeps its old value.
  if (ec != std::errc() || p != end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

}  // namespace common
