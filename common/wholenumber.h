// Whole numbers read from text: leniently, the way the C library's atol reads
// a field of a file or a typed entry, or strictly, the way a command-line
// option or a script word must be one number and nothing else.
#pragma once

#include <cstdint>
#include <string_view>

namespace common {

// Past the blanks (space, tab, line end, form feed) at the start of a text,
// the ones the C library's number readers skip.
const char* skip_blanks(const char* text);

// Blanks skipped, an optional sign, then the digits up to the first other
// character; 0 when there are none. A value beyond 32 bits is held at the
// nearest limit, never wrapped.
int32_t whole_value(const char* text);

// True when the whole of `text` is a decimal whole number (an optional minus
// sign and digits, nothing before or after) from lo to hi; it goes to *out.
bool whole_number(std::string_view text, long lo, long hi, long* out);

}  // namespace common
