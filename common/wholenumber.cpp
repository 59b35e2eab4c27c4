#include "common/wholenumber.h"

#include <charconv>

namespace common {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int32_t whole_value(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (blank(*p)) p++;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t v = 0;
  for (; digit(*p); p++) {
    v = v * 10 + (*p - '0');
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
  if (ec != std::errc() || p != end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

}  // namespace common
