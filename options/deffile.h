// The number texts of the option file: how values are written into it and
// read back out of it.
#pragma once

#include <cstdint>
#include <string>

#include "common/wholenumber.h"

namespace deffile {

// Room for the longest decimal text that DecimalText gives, terminator included.
constexpr int kDecimalTextSize = 64;

// The decimal text of a value: its 7 significant digits with the point among
// them, without sign and exponent (".3000000", "1.000000", "12.50000",
// "9999999."). A value below 0.1 gets zeros after the point before its digits
// (".05000000"), a value of 10000000 and more gets zeros before the point
// ("12345680."), so every value reads back with the same 7 digits. An
// infinity or NaN is written as zero.
void DecimalText(double value, char out[kDecimalTextSize]);

// A whole number as the C library's atol reads it (blanks, a sign, digits;
// no digits give 0), held to the range of a 32-bit long.
inline constexpr int32_t (&WholeValue)(const char* text) = common::whole_value;

// A decimal number as atof reads it (blanks, a sign, digits with one point,
// an exponent), held to the range of a float; anything else (no digits, an
// infinity or NaN spelled out, a hexadecimal number) gives 0.
float DecimalValue(const char* text);

// The full DOS name of a file in a directory: the directory, a backslash
// and the name. A directory that ends in a backslash (the root of a drive,
// C:\) gets no second one; an empty one gives a backslash and the name. The
// option file and the parameters of a user button ("@POV") name a file so.
std::string FullName(const char* Directory, const char* Name);

}  // namespace deffile
