// Where the option form's check boxes and value boxes are. Each place is
// written once, here, and used to draw the main screen (screen/tdisplay.cpp),
// to draw and edit the values (options/), and to take clicks
// (shell/dispatch.cpp).
#pragma once

namespace places {

// A check box: drawn with its top-left corner at (x, y), 9 x 9 pixels; a
// click counts inside (x, y)-(right, bottom), which for most boxes is the box.
struct CheckBox {
  int x, y;
  int right, bottom;
};

constexpr CheckBox Square(int x, int y) { return {x, y, x + 8, y + 8}; }

constexpr CheckBox kDisplayBox = Square(267, 95);         // "DISPLAY"
constexpr CheckBox kStatisticsBox = Square(267, 110);     // "STATISTIC DISPLAY"
constexpr CheckBox kAbortBox = Square(267, 130);          // "ABORT WITH KEYPRESS"
constexpr CheckBox kContinueBox = Square(267, 145);       // "CONT. ABORTED IMAGE"
constexpr CheckBox kPauseBox = Square(267, 160);          // "PAUSE AFTER TRACE"
constexpr CheckBox kClockBox = Square(267, 180);          // "CLOCK VALUE"
constexpr CheckBox kOutputBox = {267, 229, 275, 242};     // "OUTPUT FILE": taller to click
constexpr CheckBox kAntiAliasBox = {458, 130, 465, 138};  // "ANTI-ALIAS": a column narrower
constexpr CheckBox kSlabsBox = Square(458, 160);          // bounding slabs
constexpr CheckBox kLineBox = Square(458, 188);           // start and end line
constexpr CheckBox kRegionBox = Square(458, 237);         // rows and columns

// Every box of the form, in the order the form empties them before it shows
// the switches that are on.
constexpr const CheckBox *kEveryBox[] = {&kDisplayBox, &kStatisticsBox, &kAbortBox,  &kContinueBox,
                                         &kPauseBox,   &kClockBox,      &kOutputBox, &kAntiAliasBox,
                                         &kLineBox,    &kRegionBox,     &kSlabsBox};

struct Box {
  int left, top, right, bottom;
};

// A value box: its frame, which the main screen draws and in which a click
// opens the value's editor; the field inside it, cleared before the value is
// drawn or typed; where typing starts; and where a shown value ends (it is
// drawn right-aligned) or, for a path, starts.
struct ValueBox {
  Box frame;
  Box field;
  int typeX, typeY;
  int showX, showY;
};

constexpr ValueBox kWidthBox{{457, 64, 512, 82}, {461, 67, 509, 78}, 466, 70, 507, 70};
constexpr ValueBox kHeightBox{{572, 64, 625, 82}, {574, 66, 623, 80}, 581, 70, 620, 70};
constexpr ValueBox kDisplayCardBox{{349, 90, 440, 106}, {351, 92, 438, 104}, 0, 0, 436, 96};
constexpr ValueBox kClockValueBox{{379, 174, 444, 191}, {381, 176, 442, 189}, 384, 179, 439, 179};
constexpr ValueBox kQualityBox{{607, 91, 625, 105}, {609, 93, 623, 103}, 614, 95, 620, 95};
constexpr ValueBox kAntiAliasValueBox{
    {562, 109, 625, 124}, {564, 111, 623, 122}, 566, 113, 621, 113};
constexpr ValueBox kRaysBox{{607, 126, 625, 139}, {609, 128, 623, 137}, 614, 130, 620, 130};
constexpr ValueBox kJitterBox{{562, 141, 625, 154}, {564, 143, 623, 152}, 566, 144, 621, 144};
constexpr ValueBox kSlabsValueBox{{576, 156, 625, 169}, {578, 158, 623, 167}, 583, 159, 620, 160};
constexpr ValueBox kStartLineBox{{576, 176, 625, 189}, {578, 178, 623, 187}, 583, 179, 620, 180};
constexpr ValueBox kEndLineBox{{576, 191, 625, 204}, {578, 193, 623, 202}, 582, 195, 620, 195};
constexpr ValueBox kStartRowBox{{576, 211, 625, 224}, {578, 213, 623, 222}, 583, 215, 620, 215};
constexpr ValueBox kEndRowBox{{576, 226, 625, 239}, {578, 228, 623, 237}, 583, 230, 620, 230};
// Its editor clears one pixel row more than the field (kStartColTyping).
constexpr ValueBox kStartColBox{{576, 241, 625, 254}, {578, 243, 623, 252}, 583, 244, 620, 245};
constexpr Box kStartColTyping{578, 242, 623, 252};
constexpr ValueBox kEndColBox{{576, 256, 625, 269}, {578, 258, 623, 267}, 583, 260, 620, 260};
constexpr ValueBox kInputFileBox{{284, 211, 394, 225}, {286, 213, 392, 223}, 0, 0, 390, 215};
constexpr ValueBox kOutputFileBox{{284, 240, 394, 254}, {286, 242, 392, 252}, 288, 245, 390, 245};
constexpr ValueBox kOutputPathBox{{284, 257, 442, 271}, {286, 259, 440, 269}, 0, 0, 288, 261};
// The library path slots 1 to 10; a slot's path is written from its field's
// left edge + 2, one row below its top.
constexpr ValueBox kLibrarySlots[10] = {
    {{283, 301, 442, 313}, {285, 303, 440, 311}, 0, 0, 287, 304},
    {{283, 314, 442, 326}, {285, 316, 440, 324}, 0, 0, 287, 317},
    {{283, 327, 442, 339}, {285, 329, 440, 337}, 0, 0, 287, 330},
    {{283, 340, 442, 352}, {285, 342, 440, 350}, 0, 0, 287, 343},
    {{283, 353, 442, 365}, {285, 355, 440, 363}, 0, 0, 287, 356},
    {{283, 366, 442, 378}, {285, 368, 440, 376}, 0, 0, 287, 369},
    {{283, 379, 442, 391}, {285, 381, 440, 389}, 0, 0, 287, 382},
    {{283, 392, 442, 404}, {285, 394, 440, 402}, 0, 0, 287, 395},
    {{283, 405, 442, 417}, {285, 407, 440, 415}, 0, 0, 287, 408},
    {{283, 419, 442, 431}, {285, 421, 440, 429}, 0, 0, 287, 422},
};

// Every value box of the main screen, each framed by it.
constexpr const ValueBox *kEveryValueBox[] = {
    &kWidthBox,          &kHeightBox,       &kDisplayCardBox,  &kClockValueBox,   &kQualityBox,
    &kAntiAliasValueBox, &kRaysBox,         &kJitterBox,       &kSlabsValueBox,   &kStartLineBox,
    &kEndLineBox,        &kStartRowBox,     &kEndRowBox,       &kStartColBox,     &kEndColBox,
    &kInputFileBox,      &kOutputFileBox,   &kOutputPathBox,   &kLibrarySlots[0], &kLibrarySlots[1],
    &kLibrarySlots[2],   &kLibrarySlots[3], &kLibrarySlots[4], &kLibrarySlots[5], &kLibrarySlots[6],
    &kLibrarySlots[7],   &kLibrarySlots[8], &kLibrarySlots[9],
};

}  // namespace places
