/*
 * Draws filled bars and aligned text for the form, and turns numbers, paths and file names into
 * strings short enough for their fields. The fitting functions draw nothing: they return a string
 * that a caller can then pass to a text helper. Nothing is remembered between calls except the
 * graphics library's own fill style and colour, which stay as last set.
 */
#include "options/formkit.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/wholenumber.h"
#include "mouse/mouse.h"
#include "platform/graphics.h"

using namespace platform;

namespace formkit {

void FillBox(int left, int top, int right, int bottom, int color) {
  PointerHidden hidden;
  setfillstyle(SOLID_FILL, color);
  bar(left, top, right, bottom);
}

namespace {

void Text(int x, int y, int color, const char* text, int justify) {
  PointerHidden hidden;
  setcolor(color);
  settextjustify(justify, TOP_TEXT);
  outtextxy(x, y, text);
  // ShowMenu calls outtextxy directly and counts on left alignment, so a right alignment must not
  // outlive this call.
  settextjustify(LEFT_TEXT, TOP_TEXT);
}

}  // namespace

void TextLeft(int x, int y, int color, const char* text) { Text(x, y, color, text, LEFT_TEXT); }

void TextRight(int x, int y, int color, const char* text) { Text(x, y, color, text, RIGHT_TEXT); }

std::string FitWhole(long value, int room) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld", value);
  if (room < 1) return std::string();
  if (static_cast<int>(std::strlen(text)) <= room) return text;
  // digits of the magnitude, then mantissa and power of ten
  const bool negative = value < 0;
  const char* digits = negative ? text + 1 : text;
  const int count = static_cast<int>(std::strlen(digits));
  char power[16];
  std::snprintf(power, sizeof power, "%d", count - 1);
  // What the sign, the E and the power leave for the mantissa: 2147483647 in 5 characters leaves 5
  // - 0 - 1 - 1 = 3, giving 2.1E9. Digits are cut, not rounded, so 1999999999 gives 1.9E9.
  const int mantissa = room - (negative ? 1 : 0) - 1 - static_cast<int>(std::strlen(power));
  if (mantissa < 1) return std::string(static_cast<std::size_t>(room), '*');
  std::string out = negative ? "-" : "";
  out += digits[0];
  if (mantissa >= 3) {  // d.d...: the point and at least one more digit
    out += '.';
    out.append(digits + 1, static_cast<std::size_t>(mantissa - 2));
  }
  out += 'E';
  out += power;
  return out;
}

bool SevenDigits(double value, char digits[8], int* p) {
  if (!std::isfinite(value) || value < 0) return false;
  char text[40];
  // 12.5 becomes 1.250000e+01, so the digits are 1250000 and p is 2.
  std::snprintf(text, sizeof text, "%.6e", value);  // d.dddddde+XX, correctly rounded
  digits[0] = text[0];
  std::memcpy(digits + 1, text + 2, 6);
  digits[7] = '\0';
  *p = common::whole_value(text + 9) + 1;
  return true;
}

std::string FitDecimal(double value, int room) {
  if (room < 1) return std::string();
  char text[64];
  // The first precision that fits keeps the most digits: -12.345 in 5 characters is too long with
  // 5 and 4 digits and comes out as -12.3.
  for (int precision = room; precision >= 1; precision--) {
    std::snprintf(text, sizeof text, "%.*G", precision, value);
    if (static_cast<int>(std::strlen(text)) <= room) return text;
  }
  return std::string(static_cast<std::size_t>(room), '*');
}

std::string ShortPath(const char* path) {
  const std::size_t n = std::strlen(path);
  if (n <= 18) return path;
  std::string out(path, 4);
  out += "...";
  out += path + n - 12;
  return out;
}

void UpperCase(char* text) {
  for (char* c = text; *c; c++)
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
}

void SetExtension(char* name, std::size_t size, const char* extension) {
  if (size == 0) return;
  // Terminated before it is searched, so strchr and strlen stay inside the buffer and size - len
  // is at least 1.
  name[size - 1] = '\0';
  if (char* point = std::strchr(name, '.')) *point = '\0';
  const std::size_t len = std::strlen(name);
  std::snprintf(name + len, size - len, "%s", extension);
  UpperCase(name);
}

}  // namespace formkit
