// Small drawing and text helpers shared by the option form, its field editors
// and the dialogs of TCommand. Every drawing helper hides the mouse pointer
// while it draws and shows it afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace formkit {

// A solid bar (left, top)-(right, bottom) in `color`.
void FillBox(int left, int top, int right, int bottom, int color);

// Text in the 8 x 8 font: left-aligned with its top-left corner at (x, y), or
// right-aligned so that it ends at x. Text alignment is left and top again
// afterwards.
void TextLeft(int x, int y, int color, const char* text);
void TextRight(int x, int y, int color, const char* text);

// The decimal text of a whole number in at most `room` characters. A number
// that is too wide for its field is given in a short power-of-ten form
// ("2.1E9"); when even that does not fit, the field is filled with "*".
std::string FitWhole(long value, int room);

// The seven significant digits of a decimal value and the count p of digits
// before the point, rounded as a C library's ecvt with 7 digits gives them
// (zero gives seven zeros and p = 1). Returns false for a negative value, an
// infinity or a NaN, which have no such form.
bool SevenDigits(double value, char digits[8], int* p);

// A decimal value in at most `room` characters, for values that the
// seven-digit display cannot show (negative, very large, not a number).
std::string FitDecimal(double value, int room);

// A path for an 18-character field: shown whole up to 18 characters, else
// its first 4 characters, "..." and its last 12 (19 characters in all).
std::string ShortPath(const char* path);

// The whole number one below v, for a start kept below its end. Sizes come
// from files as any 32-bit value; the smallest has nothing below it and is
// kept as it is.
inline int32_t OneBelow(int32_t v) { return v > INT32_MIN ? v - 1 : v; }

// Upper case of the ASCII letters, in place.
void UpperCase(char* text);

// Cuts `name` (a buffer of `size` bytes) at its first point and appends
// `extension` as far as it fits, then converts it to upper case.
void SetExtension(char* name, std::size_t size, const char* extension);

}  // namespace formkit
