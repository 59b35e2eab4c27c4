// Where the option form's check boxes are. Each place is written once, here,
// and used both to draw the box (form.cpp, the click handlers) and to take
// its clicks (shell/dispatch.cpp).
#pragma once

namespace places {

// A check box: drawn with its top-left corner at (x, y), 9 x 9 pixels; a
// click counts inside (x, y)-(right, bottom), which for most boxes is the box.
struct CheckBox {
  int x, y;
  int right, bottom;
};

constexpr CheckBox Square(int x, int y) { return {x, y, x + 8, y + 8}; }

constexpr CheckBox kDisplayBox = Square(267, 95);     // "DISPLAY"
constexpr CheckBox kStatisticsBox = Square(267, 110); // "STATISTIC DISPLAY"
constexpr CheckBox kAbortBox = Square(267, 130);      // "ABORT WITH KEYPRESS"
constexpr CheckBox kContinueBox = Square(267, 145);   // "CONT. ABORTED IMAGE"
constexpr CheckBox kPauseBox = Square(267, 160);      // "PAUSE AFTER TRACE"
constexpr CheckBox kClockBox = Square(267, 180);      // "CLOCK VALUE"
constexpr CheckBox kOutputBox = {267, 229, 275, 242}; // "OUTPUT FILE": taller to click
constexpr CheckBox kAntiAliasBox = {458, 130, 465, 138};  // "ANTI-ALIAS": a column narrower
constexpr CheckBox kSlabsBox = Square(458, 160);      // bounding slabs
constexpr CheckBox kLineBox = Square(458, 188);       // start and end line
constexpr CheckBox kRegionBox = Square(458, 237);     // rows and columns

// Every box of the form, in the order the form empties them before it shows
// the switches that are on.
constexpr const CheckBox* kEveryBox[] = {&kDisplayBox, &kStatisticsBox, &kAbortBox,
                                         &kContinueBox, &kPauseBox,     &kClockBox,
                                         &kOutputBox,   &kAntiAliasBox, &kLineBox,
                                         &kRegionBox,   &kSlabsBox};

}  // namespace places
