// Keyboard queue and the 80 x 25 text screen.
#include "platform/console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/machine_internal.h"
#include "platform/mousedrv.h"

namespace platform {

namespace {

// Keeps a key queue and an 80 by 25 grid of cells in the machine's state and offers DOS-style
// calls on both. key_input fills the queue and getch empties it; a poll that finds nothing goes
// through idle_poll, where the backend can deliver more. Text passes through put_char, which moves
// the cursor, wraps and scrolls but leaves generation alone, so its callers count that up once
// they are done. wait_at_text_screen borrows the screen, the queue and the quit hook, and puts
// back the screen and the hook.
constexpr uint8_t kDefaultAttr = ConsoleState::kDefaultAttr;

// The part of the machine every call here works on.
ConsoleState& g = machine().console;

void blank_row(ConsoleState& s, int r) {
  for (int c = 0; c < kTextCols; ++c) {
    s.cells[(r * kTextCols + c) * 2] = ' ';
    s.cells[(r * kTextCols + c) * 2 + 1] = kDefaultAttr;
  }
}

void clear_cells() { g.clear_screen(); }

void scroll_up() {
  // The 24 lower rows, 3840 bytes, move up by 160; the ranges overlap, hence memmove. The last row
  // still holds its old text until blanked.
  std::memmove(g.cells, g.cells + kTextCols * 2, (kTextRows - 1) * kTextCols * 2);
  blank_row(g, kTextRows - 1);
}

void new_line() {
  g.col = 0;
  if (++g.row >= kTextRows) {
    scroll_up();
    g.row = kTextRows - 1;
  }
}

void put_char(unsigned char ch) {
  switch (ch) {
    case '\n':
      new_line();
      return;
    case '\r':
      g.col = 0;
      return;
    case '\b':
      if (g.col > 0) --g.col;
      return;
    case '\t':
      // Writes at least one blank: from column 5 to 8, from column 8 to 16.
      do {
        put_char(' ');
      } while (g.col % 8 != 0);
      return;
    case '\a':
      return;
    default:
      break;
  }
  // The break waits for the next character: column 80 is a legal resting place, so a full line
  // followed by a line feed leaves no empty row.
  if (g.col >= kTextCols) new_line();
  uint8_t* cell = g.cells + (g.row * kTextCols + g.col) * 2;
  cell[0] = ch;
  cell[1] = g.attr;
  ++g.col;
}

bool rect_ok(int left, int top, int right, int bottom) {
  return left >= 1 && top >= 1 && right <= kTextCols && bottom <= kTextRows && left <= right &&
         top <= bottom;
}

bool key_waiting() { return g.pending_scan >= 0 || !g.keys.empty(); }

}  // namespace

int kbhit() {
  if (key_waiting()) return 1;
  idle_poll(kPollKey);
  return key_waiting() ? 1 : 0;
}

int getch() {
  for (;;) {
    if (g.pending_scan >= 0) {
      int scan = g.pending_scan;
      g.pending_scan = -1;
      return scan;
    }
    if (!g.keys.empty()) {
      int code = g.keys.front();
      g.keys.pop_front();
      if (code >= 0x100) {
        // F1 arrives as 0x13B: this call returns 0 and the next one 59, ahead of the queue, so the
        // two halves stay together.
        g.pending_scan = code & 0xff;
        return 0;
      }
      return code;
    }
    // Without a backend there is no keyboard at all: answer Escape rather than
    // wait forever.
    if (!backend()) return 27;
    idle_poll(kPollKeyWait);
  }
}

int bioskey_shift() { return g.shift; }

// dest must hold two bytes per cell: 10 columns by 3 rows take 60 bytes. A rectangle partly off
// the screen is refused, not clipped.
int gettext(int left, int top, int right, int bottom, void* dest) {
  if (!dest || !rect_ok(left, top, right, bottom)) return 0;
  auto* out = static_cast<uint8_t*>(dest);
  int width = (right - left + 1) * 2;
  for (int r = top; r <= bottom; ++r) {
    std::memcpy(out, g.cells + ((r - 1) * kTextCols + (left - 1)) * 2, width);
    out += width;
  }
  return 1;
}

int puttext(int left, int top, int right, int bottom, const void* source) {
  if (!source || !rect_ok(left, top, right, bottom)) return 0;
  auto* in = static_cast<const uint8_t*>(source);
  int width = (right - left + 1) * 2;
  for (int r = top; r <= bottom; ++r) {
    std::memcpy(g.cells + ((r - 1) * kTextCols + (left - 1)) * 2, in, width);
    in += width;
  }
  ++g.generation;
  return 1;
}

void cputs_text(const char* text) {
  if (!text) return;
  for (const char* p = text; *p; ++p) put_char(static_cast<unsigned char>(*p));
  ++g.generation;
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void cprintf_text(const char* format, ...) {
  if (!format) return;
  va_list args;
  va_start(args, format);
  // The measuring pass uses up its argument list, so it works on a copy and the real one stays
  // fresh for the second pass.
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n > 0) {
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(n));
    cputs_text(text.c_str());
  }
  va_end(args);
}

std::string textscreen_line(int row) {
  if (row < 1 || row > kTextRows) return std::string();
  std::string line(kTextCols, ' ');
  for (int c = 0; c < kTextCols; ++c) line[c] = static_cast<char>(g.cells[((row - 1) * kTextCols + c) * 2]);
  return line;
}

void textscreen_clear() { clear_cells(); }

void textscreen_write(const char* text, std::size_t length) {
  if (!text || length == 0) return;
  for (std::size_t i = 0; i < length; ++i) put_char(static_cast<unsigned char>(text[i]));
  ++g.generation;
}

std::vector<std::string> textscreen_lines() {
  std::vector<std::string> lines;
  for (int r = 0; r <= g.row && r < kTextRows; ++r) {
    std::string line(kTextCols, ' ');
    for (int c = 0; c < kTextCols; ++c) {
      const unsigned char ch = g.cells[(r * kTextCols + c) * 2];
      line[c] = ch < 0x20 || ch == 0x7f ? ' ' : static_cast<char>(ch);
    }
    // On a blank row the search gives npos, which plus one is 0, so the whole line goes.
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(std::move(line));
  }
  return lines;
}

void textscreen_restore(const std::string& text) {
  std::vector<std::string> lines(1);
  for (const char c : text) {
    const unsigned char ch = static_cast<unsigned char>(c);
    if (ch == '\n') {
      lines.emplace_back();
      continue;
    }
    // What goes past the width of the screen is cut off.
    if (lines.back().size() >= static_cast<std::size_t>(kTextCols)) continue;
    lines.back().push_back(ch < 0x20 || ch == 0x7f ? ' ' : static_cast<char>(ch));
  }
  // Every line ends with a line end, the cursor's line included; text after
  // the last line end (a file made by hand) is the cursor's line too.
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  clear_cells();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // "AB\nC\n" becomes two lines and leaves the cursor after C; with more than 25 lines the first
    // ones scroll off.
    for (char ch : lines[i]) put_char(static_cast<unsigned char>(ch));
    if (i + 1 < lines.size()) new_line();
  }
  ++g.generation;
}

const uint8_t* textscreen_cells() { return g.cells; }

uint64_t textscreen_generation() { return g.generation; }

void textscreen_cursor(int* col, int* row) {
  // After a write in the last column g.col is 80, which is shown as 79.
  if (col) *col = g.col < kTextCols ? g.col : kTextCols - 1;
  if (row) *row = g.row;
}

namespace {

// A QuitHook is a plain function without a context argument, so the news of closing travels
// through this variable.
bool g_closed = false;
void on_closed() { g_closed = true; }

}  // namespace

TextScreenAnswer wait_at_text_screen(const std::string& prompt) {
  uint8_t saved[sizeof g.cells];
  std::memcpy(saved, g.cells, sizeof saved);
  const int col = g.col, row = g.row;
  discard_keys();
  mouse_take_press();
  g_closed = false;
  // While this hook is in, closing the window just ends the wait; every way out of the loop passes
  // the line that restores the old one.
  const QuitHook previous = set_quit_hook(on_closed);
  const std::string text = (g.col != 0 ? "\n" : "") + prompt;
  textscreen_write(text.data(), text.size());
  TextScreenAnswer answer = TextScreenAnswer::kClosed;
  for (;;) {
    if (g_closed) break;
    if (key_waiting()) {
      discard_keys();
      answer = TextScreenAnswer::kKey;
      break;
    }
    if (mouse_take_press()) {
      answer = TextScreenAnswer::kClick;
      break;
    }
    // Without a backend nobody is there to answer.
    if (!backend()) break;
    idle_poll(kPollKeyWait);
  }
  set_quit_hook(previous);
  std::memcpy(g.cells, saved, sizeof saved);
  g.col = col;
  g.row = row;
  ++g.generation;
  return answer;
}

void key_input(int code) {
  // 0 is refused: getch returns it to announce an extended key.
  if (code <= 0 || code > 0x1ff) return;
  g.keys.push_back(code);
  note_input();
}

bool discard_keys() {
  const bool had = key_waiting();
  g.keys.clear();
  // A leftover scan code would read as an ordinary character.
  g.pending_scan = -1;
  return had;
}

void set_shift_state(int state) { g.shift = state & 0xff; }

void ConsoleState::clear_screen() {
  for (int r = 0; r < kTextRows; ++r) blank_row(*this, r);
  col = row = 0;
  ++generation;
}

void ConsoleState::reset_keyboard() {
  keys.clear();
  pending_scan = -1;
  shift = 0;
  // Not part of the keyboard, but text written afterwards is back in the default attribute.
  attr = kDefaultAttr;
}

}  // namespace platform
