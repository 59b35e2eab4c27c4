// Keyboard queue and the 80 x 25 text screen.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "platform/mousedrv.h"
#include "backends/present.h"
#include "tests/support.h"
#include "backends/sdl_keys.h"

namespace {

using testsupport::IdleHookBackend;

// Fixture for tests that need a keyboard and a clock of their own: each test gets a reset machine
// on an IdleHookBackend, which counts waits in idles and calls on_idle during each, so a test can
// deliver a key while the code under test is waiting.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_ = testsupport::FreshMachineOn<IdleHookBackend>();
  }
  // The machine is reset while the backend is still installed, and only then is the backend taken
  // away, so nothing later runs on this test's hooks.
  void TearDown() override {
    testsupport::FreshMachine();
    platform::set_backend(nullptr);
  }
  // Gives a row, counted from 1, without its trailing blanks. On a blank row find_last_not_of
  // returns npos, and npos + 1 wraps to 0, so the result is an empty string.
  static std::string Trimmed(int row) {
    std::string s = platform::textscreen_line(row);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  IdleHookBackend* backend_ = nullptr;
};

// Codes from 0x100 up stand for keys without a character; getch hands them out in two calls, first
// 0 and then the scan code. Four keys therefore give six codes, F1 as 0, 59 and Up as 0, 72, and
// kbhit has to stay true between the two halves.
TEST_F(ConsoleTest, GetchSplitsExtendedKeysIntoZeroAndScan) {
  platform::key_input('a');
  platform::key_input(0x100 + platform::kScanF1);
  platform::key_input(13);
  platform::key_input(0x100 + platform::kScanUp);
  const int expected[] = {'a', 0, 59, 13, 0, 72};
  for (int code : expected) {
    ASSERT_TRUE(platform::kbhit());
    EXPECT_EQ(platform::getch(), code);
  }
  // Checked before the last kbhit, because kbhit on an empty queue waits once and would raise the
  // count.
  EXPECT_EQ(backend_->idles, 0) << "keys were waiting: no wait";
  EXPECT_FALSE(platform::kbhit());
}

TEST_F(ConsoleTest, KbhitWaitsOnceAndSeesAKeyThatCameMeanwhile) {
  EXPECT_FALSE(platform::kbhit());
  EXPECT_EQ(backend_->idles, 1);
  // The key arrives inside the wait of the second kbhit, so that call must look at the queue again
  // after waiting to return true.
  backend_->on_idle = [](int) { platform::key_input('x'); };
  EXPECT_TRUE(platform::kbhit());
  EXPECT_EQ(backend_->idles, 2);
  EXPECT_EQ(platform::getch(), 'x');
}

TEST_F(ConsoleTest, GetchWaitsUntilAKeyComes) {
  // The hook gets the number of the wait. Nothing comes in waits 1 and 2, so getch has to keep
  // looping until the third.
  backend_->on_idle = [](int n) {
    if (n == 3) platform::key_input(0x100 + platform::kScanDown);
  };
  EXPECT_EQ(platform::getch(), 0);
  EXPECT_EQ(backend_->idles, 3);
  EXPECT_EQ(platform::getch(), platform::kScanDown);
  EXPECT_EQ(backend_->idles, 3) << "the scan code half needs no wait";
}

TEST_F(ConsoleTest, ResetDropsKeysAndKeepsTheScreenWhenAsked) {
  platform::cputs_text("kept");
  platform::key_input('q');
  platform::set_shift_state(3);
  // reset_machine empties the key queue and the shift state but leaves the text cells;
  // FreshMachine below clears the screen too.
  platform::reset_machine();
  EXPECT_FALSE(platform::kbhit());
  EXPECT_EQ(platform::bioskey_shift(), 0);
  EXPECT_EQ(Trimmed(1), "kept");
  testsupport::FreshMachine();
  EXPECT_EQ(Trimmed(1), "");
}

TEST_F(ConsoleTest, GettextRejectsRectanglesOffTheScreen) {
  // A full screen takes 80 * 25 * 2 = 4000 bytes. The 16 bytes behind it keep the filler 0xee and
  // show a copy that runs too far.
  std::vector<uint8_t> buf(4000 + 16, 0xee);
  // The corners are inclusive and count from 1. The rows break one limit at a time (left, top,
  // right, bottom), then swap left with right and top with bottom, and last go negative.
  const struct {
    int l, t, r, b;
  } bad[] = {{0, 1, 80, 25}, {1, 0, 80, 25}, {1, 1, 81, 25}, {1, 1, 80, 26},
             {10, 1, 9, 25}, {1, 10, 80, 9}, {-5, -5, 3, 3}};
  for (const auto& c : bad) {
    EXPECT_EQ(platform::gettext(c.l, c.t, c.r, c.b, buf.data()), 0)
        << c.l << "," << c.t << "," << c.r << "," << c.b;
    EXPECT_EQ(platform::puttext(c.l, c.t, c.r, c.b, buf.data()), 0)
        << c.l << "," << c.t << "," << c.r << "," << c.b;
  }
  EXPECT_EQ(buf[0], 0xee) << "nothing copied on a refusal";
  EXPECT_EQ(platform::gettext(1, 1, 80, 25, nullptr), 0);
  EXPECT_EQ(platform::gettext(1, 1, 80, 25, buf.data()), 1);
  EXPECT_EQ(buf[0], ' ');
  EXPECT_EQ(buf[1], 7) << "default attribute";
  // A cell is a character byte followed by an attribute byte, so 3999 is the attribute of column
  // 80 in row 25: (24 * 80 + 79) * 2 + 1.
  EXPECT_EQ(buf[3999], 7);
  EXPECT_EQ(buf[4000], 0xee) << "whole screen is exactly 4000 bytes";
}

TEST_F(ConsoleTest, PuttextWritesOnlyItsRectangle) {
  // A 3 x 2 block in the bottom right corner: columns 78-80, rows 24-25.
  const uint8_t block[12] = {'A', 0x1e, 'B', 0x1e, 'C', 0x1e, 'D', 0x4f, 'E', 0x4f, 'F', 0x4f};
  ASSERT_EQ(platform::puttext(78, 24, 80, 25, block), 1);
  // substr(76) starts at column 77, one to the left of the block, so the leading blank proves that
  // the neighbour was not touched.
  EXPECT_EQ(platform::textscreen_line(24).substr(76), " ABC");
  EXPECT_EQ(platform::textscreen_line(25).substr(76), " DEF");
  EXPECT_EQ(Trimmed(23), "");
  const uint8_t* cells = platform::textscreen_cells();
  // The cell array counts rows and columns from 0: row 24, column 78 is cell 23 * 80 + 77 = 1917,
  // and its attribute is byte 3835.
  EXPECT_EQ(cells[(23 * 80 + 77) * 2 + 1], 0x1e);
  EXPECT_EQ(cells[(24 * 80 + 79) * 2 + 1], 0x4f);
  EXPECT_EQ(cells[(24 * 80 + 76) * 2 + 1], 7);
  uint8_t back[12] = {};
  ASSERT_EQ(platform::gettext(78, 24, 80, 25, back), 1);
  EXPECT_EQ(0, std::memcmp(back, block, sizeof block));
}

TEST_F(ConsoleTest, OutputScrollsAtTheBottom) {
  for (int i = 0; i < 30; ++i) platform::cprintf_text("line %d\n", i);
  // 30 line ends on 25 rows: rows 1-24 hold lines 6-29, row 25 is the cursor's.
  EXPECT_EQ(Trimmed(1), "line 6");
  EXPECT_EQ(Trimmed(24), "line 29");
  EXPECT_EQ(Trimmed(25), "");
  platform::cputs_text("tail");
  EXPECT_EQ(Trimmed(25), "tail");
}

TEST_F(ConsoleTest, CarriageReturnOverwritesAndLongLinesWrap) {
  // The carriage return only moves the cursor to column 1; what is not overwritten, here "cdef",
  // stays.
  platform::cputs_text("abcdef\rXY\n");
  EXPECT_EQ(Trimmed(1), "XYcdef");
  // 85 characters fill the 80 columns of row 2 and carry 5 over to row 3.
  std::string long_line(85, 'z');
  platform::cputs_text(long_line.c_str());
  EXPECT_EQ(platform::textscreen_line(2), std::string(80, 'z'));
  EXPECT_EQ(Trimmed(3), "zzzzz");
  // Rows outside 1 to 25 give an empty string, not 80 blanks.
  EXPECT_EQ(platform::textscreen_line(0), "");
  EXPECT_EQ(platform::textscreen_line(26), "");
}

TEST_F(ConsoleTest, ClearBlanksTheScreenAndHomesTheCursor) {
  platform::cputs_text("one\ntwo\n");
  platform::textscreen_clear();
  for (int r = 1; r <= platform::kTextRows; ++r) EXPECT_EQ(Trimmed(r), "") << r;
  // The cursor stood on row 3 before the clear, so text on row 1 shows that it went home.
  platform::cputs_text("top");
  EXPECT_EQ(Trimmed(1), "top");
}

// Cells are 8 x 16 pixels, so the text takes 640 x 400 and leaves (480 - 400) / 2 = 40 black lines
// above and below. In an attribute the low four bits choose the character's colour and the high
// bits its ground: 0x1e is 14 on 1.
TEST_F(ConsoleTest, PresenterDrawsTheTextScreenCentred) {
  platform::reset_machine();
  ASSERT_FALSE(platform::ingraphmode());
  const uint8_t cell[2] = {0xdb, 0x1e};  // full block, yellow on blue
  ASSERT_EQ(platform::puttext(2, 1, 2, 1, cell), 1);
  const uint8_t blank[2] = {' ', 0x4f};  // white on red
  ASSERT_EQ(platform::puttext(80, 25, 80, 25, blank), 1);
  // The filler is no expected colour, so a pixel the presenter skipped would fail the checks.
  std::vector<uint32_t> out(640 * 480, 0x123456);
  backends::compose_rgb(out.data());
  EXPECT_EQ(out[0], 0u) << "black band above the 400 text lines";
  EXPECT_EQ(out[39 * 640 + 8], 0u);
  EXPECT_EQ(out[(40 + 8) * 640 + 8 + 4], backends::kTextPalette[14]) << "block in yellow";
  EXPECT_EQ(out[(40 + 8) * 640 + 639], backends::kTextPalette[0]);
  EXPECT_EQ(out[(40 + 24 * 16 + 4) * 640 + 79 * 8 + 3], backends::kTextPalette[4]) << "red ground";
  EXPECT_EQ(out[440 * 640 + 8], 0u) << "black band below";
}

TEST(ConsoleNoBackend, GetchDoesNotWaitForeverWithoutAKeyboard) {
  // With no backend no key can ever arrive, so getch returns 27, the Esc code, instead of looping.
  platform::set_backend(nullptr);
  testsupport::FreshMachine();
  EXPECT_EQ(platform::kbhit(), 0);
  EXPECT_EQ(platform::getch(), 27);
}

}  // namespace

namespace {

// Host keys as the window backend turns them into DOS key codes.
TEST(ConsoleSdlKeys, HostKeysGiveDosCodes) {
  // A code of 0 means the key gives nothing here. Ctrl with a letter gives its place in the
  // alphabet (C is 3, Z is 26). Keypad digits act as cursor keys only while Num Lock is off:
  // keypad 1 then shares 79 with End, and keypad 5 has no code.
  const struct {
    int key;
    int mods;
    int code;
  } cases[] = {
      // Keys that give text give it through the text input only (see
      // ConsoleSdlText), so that no key gives two codes.
      {SDLK_a, 0, 0},
      {SDLK_a, KMOD_LSHIFT, 0},
      {SDLK_a, KMOD_CAPS, 0},
      {SDLK_1, KMOD_LSHIFT, 0},
      {SDLK_SLASH, KMOD_RSHIFT, 0},
      {SDLK_SPACE, 0, 0},
      {SDLK_q, KMOD_MODE, 0},            // AltGr: text
      {SDLK_q, KMOD_LCTRL | KMOD_RALT, 0},  // AltGr where it is Ctrl+Alt: text
      {SDLK_c, KMOD_LCTRL, 3},
      {SDLK_z, KMOD_RCTRL, 26},
      {SDLK_TAB, KMOD_LSHIFT, 0x100 + 15},
      {SDLK_F11, 0, 0x100 + 133},
      {SDLK_F12, 0, 0x100 + 134},
      {SDLK_KP_1, 0, 0x100 + 79},
      {SDLK_KP_5, 0, 0},
      {SDLK_KP_0, 0, 0x100 + 82},
      {SDLK_KP_PERIOD, 0, 0x100 + 83},
      {SDLK_KP_PERIOD, KMOD_NUM, 0},
      {SDLK_KP_PLUS, 0, 0},
      {SDLK_RETURN, 0, 13},
      {SDLK_KP_ENTER, 0, 13},
      {SDLK_ESCAPE, 0, 27},
      {SDLK_BACKSPACE, 0, 8},
      {SDLK_TAB, 0, 9},
      {SDLK_F1, 0, 0x100 + 59},
      {SDLK_F10, 0, 0x100 + 68},
      {SDLK_UP, 0, 0x100 + 72},
      {SDLK_DOWN, 0, 0x100 + 80},
      {SDLK_LEFT, 0, 0x100 + 75},
      {SDLK_RIGHT, 0, 0x100 + 77},
      {SDLK_HOME, 0, 0x100 + 71},
      {SDLK_END, 0, 0x100 + 79},
      {SDLK_PAGEUP, 0, 0x100 + 73},
      {SDLK_PAGEDOWN, 0, 0x100 + 81},
      {SDLK_INSERT, 0, 0x100 + 82},
      {SDLK_DELETE, 0, 0x100 + 83},
      {SDLK_KP_7, KMOD_NUM, 0},
      {SDLK_KP_7, 0, 0x100 + 71},
      {SDLK_LSHIFT, KMOD_LSHIFT, 0},
      {SDLK_x, KMOD_LALT, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(backends::sdl_keys::dos_key_code(c.key, c.mods), c.code)
        << SDL_GetKeyName(c.key) << " mods " << c.mods;
}

TEST(ConsoleSdlKeys, ShiftStateBits) {
  EXPECT_EQ(backends::sdl_keys::bios_shift_state(KMOD_RSHIFT), 1);
  EXPECT_EQ(backends::sdl_keys::bios_shift_state(KMOD_LSHIFT), 2);
  EXPECT_EQ(backends::sdl_keys::bios_shift_state(KMOD_RCTRL), 4);
  EXPECT_EQ(backends::sdl_keys::bios_shift_state(KMOD_LALT), 8);
  // Left Shift is 2 and either Ctrl is 4, which makes 6; Num Lock adds no bit.
  EXPECT_EQ(backends::sdl_keys::bios_shift_state(KMOD_LSHIFT | KMOD_LCTRL | KMOD_NUM), 6);
}

// The text screen held for the person at the window: the prompt under what
// is there while it waits; a key, a click or a closed window ends the wait
// (what came before does not); the screen is as before afterwards.
TEST_F(ConsoleTest, WaitAtTextScreenHoldsThePromptUntilAKeyAClickOrTheWindowCloses) {
  using platform::TextScreenAnswer;
  const struct {
    const char* what;
    const char* before;  // on the screen
    std::function<void()> answer;
    TextScreenAnswer want;
  } cases[] = {
      {"a key", "Oops: it failed.\n", [] { platform::key_input(' '); }, TextScreenAnswer::kKey},
      {"an extended key", "Oops: it failed.\n", [] { platform::key_input(0x100 + platform::kScanF1); },
       TextScreenAnswer::kKey},
      {"a click", "no line end", [] { platform::mouse_input_button(0, true); }, TextScreenAnswer::kClick},
      {"a right click", "", [] { platform::mouse_input_button(1, true); }, TextScreenAnswer::kClick},
      {"the window closed", "Oops\n", [] { platform::request_quit(); }, TextScreenAnswer::kClosed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::FreshMachine();
    platform::textscreen_write(c.before, std::strlen(c.before));
    const std::vector<uint8_t> before(platform::textscreen_cells(), platform::textscreen_cells() + 4000);
    int col = 0, row = 0;
    platform::textscreen_cursor(&col, &row);
    // Left from before the wait: nothing.
    platform::key_input('k');
    // Press and release together, so the button is up when the wait begins and the click in the
    // answer is a new press.
    platform::mouse_input_button(0, true);
    platform::mouse_input_button(0, false);
    std::vector<std::string> shown;
    // The count restarts so that the hook's n is the number of the wait within this case.
    backend_->idles = 0;
    // The screen is taken in the first wait and the answer given in the third, so the prompt is
    // seen while it is still up.
    backend_->on_idle = [&](int n) {
      if (n == 1) shown = platform::textscreen_lines();
      if (n == 3) c.answer();
    };
    EXPECT_EQ(platform::wait_at_text_screen("Press a key or click to go on."), c.want);
    EXPECT_GE(backend_->idles, 3) << "it waited for the answer";
    // The hook refers to locals of this turn of the loop, and the kbhit below waits again, so it
    // has to go first.
    backend_->on_idle = nullptr;
    std::vector<std::string> want;
    std::string lines = c.before;
    // The prompt takes a row of its own, so text without a line end is treated as a finished line;
    // an empty screen shows the prompt alone.
    if (!lines.empty() && lines.back() != '\n') lines += '\n';
    for (std::size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1)
      want.push_back(lines.substr(at, end - at));
    want.push_back("Press a key or click to go on.");
    EXPECT_EQ(shown, want);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), platform::textscreen_cells()))
        << "the screen is as before";
    // Started at -1, so a call that left them unset could not match the saved position.
    int col2 = -1, row2 = -1;
    platform::textscreen_cursor(&col2, &row2);
    EXPECT_EQ(col2, col);
    EXPECT_EQ(row2, row);
    EXPECT_FALSE(platform::kbhit()) << "the answer is used up";
    // Releases whichever button the answer pressed, before the next case.
    platform::mouse_input_button(0, false);
    platform::mouse_input_button(1, false);
  }
}

}  // namespace
