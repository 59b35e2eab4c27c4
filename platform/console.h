// Keyboard and the 80 x 25 text screen.
//
// Keys come as DOS key codes: a character code, or 0 followed by the scan code
// for an extended key (F1 = 0, 59; Up = 0, 72; ...). The text screen is 80 x 25
// cells of a character byte and an attribute byte; what is written to it is
// also written to the terminal the program was started from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

constexpr int kTextCols = 80;
constexpr int kTextRows = 25;

// Scan codes of extended keys.
constexpr int kScanF1 = 59;   // F1..F10 are 59..68
constexpr int kScanUp = 72;
constexpr int kScanLeft = 75;
constexpr int kScanRight = 77;
constexpr int kScanDown = 80;

// Keyboard.
int kbhit();   // non-zero when a key is waiting; an empty answer lets the backend idle
int getch();   // waits for a key; an extended key gives 0, then its scan code
// BIOS keyboard shift state: bit 0 right Shift, 1 left Shift, 2 Ctrl, 3 Alt.
int bioskey_shift();

// Text screen: copy a rectangle of cells (1-based, inclusive) out and back, two
// bytes per cell. Return 1 on success, 0 when the rectangle is not on the screen.
int gettext(int left, int top, int right, int bottom, void* dest);
int puttext(int left, int top, int right, int bottom, const void* source);
// Writes text at the cursor of the text screen (scrolling at the bottom) and
// to the terminal.
void cputs_text(const char* text);
void cprintf_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The whole screen, one line of 80 characters each (trailing blanks kept).
std::string textscreen_line(int row);  // row 1..25
void textscreen_clear();
const uint8_t* textscreen_cells();  // 4000 bytes

// Writes text to the text screen only, not to the terminal (for output that
// reaches the terminal by another way, such as a launched program's). Line
// feed, carriage return, backspace and tab act as on a terminal.
void textscreen_write(const char* text, std::size_t length);
// The lines of the text screen from the top down to the cursor's line, each
// without its trailing blanks; control characters read as blanks.
std::vector<std::string> textscreen_lines();
// Puts lines back on the text screen as textscreen_lines gave them (one a
// line, each ended by a line feed), the cursor after the last one; what goes
// past the width of the screen is cut off, control characters become blanks.
void textscreen_restore(const std::string& text);
// Changes a presenter looks for: this counter moves whenever a cell or the
// cursor may have changed.
uint64_t textscreen_generation();
// The text cursor, 0-based.
void textscreen_cursor(int* col, int* row);

// How a wait at the text screen ended.
enum class TextScreenAnswer { kKey, kClick, kClosed };
// Holds the text screen for the person at the window: writes `prompt` on a
// line of its own below what is there (on the text screen only, not the
// terminal) and waits until a key is typed, a mouse button is pressed in the
// window or the window is closed. Keys and presses made before count for
// nothing, and the one that ends the wait is used up. Afterwards the text
// screen and its cursor are as they were before the prompt.
TextScreenAnswer wait_at_text_screen(const std::string& prompt);

// --- Input side: backends and tests. ---
void key_input(int code);  // a character, or 0x100 + scan code for an extended key
// Drops every key still waiting (keys typed while another program ran are
// not the system's); true when there was one.
bool discard_keys();
void set_shift_state(int state);

}  // namespace platform
