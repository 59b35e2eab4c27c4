// Typed entry on the graphics screen: how an entry ends, which characters each
// kind of field takes, the echo and the blinking cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/mousedrv.h"
#include "tests/support.h"

using testsupport::PixelAt;

namespace {

constexpr int kX = 100, kY = 100;  // where the entry starts
// Text colour and field colour, passed to every entry. They differ, so InkInCell can tell a glyph
// or cursor from the field behind it.
constexpr int kText = 14, kField = 1;

constexpr int kEnter = 13, kEscape = 27, kBackspace = 8;
// Codes from 0x100 up are keys that give no character, which keeps them apart from the character
// codes 0 to 255.
constexpr int kUp = 0x100 + 72, kLeft = 0x100 + 75;
// Negative, so they cannot be mistaken for key codes; Input turns them into mouse clicks.
constexpr int kLeftClick = -1, kRightClick = -2;

// Pixels of `color` in the character cell that starts at x.
int InkInCell(int x, int color) {
  // Nine rows, y = 100 to 108: one more than the 8 x 8 font needs. A result of 0 means that
  // neither a glyph nor the cursor shows there in this colour.
  int n = 0;
  for (int y = kY; y < kY + 9; y++)
    for (int i = x; i < x + 8; i++) n += PixelAt(i, y) == color;
  return n;
}

class TextEntryTest : public testsupport::SystemTest {
 protected:
  // FreshSystem calls this too, so each row of a table starts with a clean field and a visible
  // pointer. The bar covers x = 80 to 639 and y = 90 to 120, the background that the ink counts
  // rely on.
  void SetUpFixture() override {
    platform::setfillstyle(platform::SOLID_FILL, kField);
    platform::bar(80, 90, 640 - 1, 120);
    mouse.Show();
  }
  // Schedules keys (codes) and clicks, 20 ms apart from `t`.
  void Input(uint64_t t, const std::vector<int>& inputs) {
    for (int code : inputs) {
      if (code == kLeftClick || code == kRightClick) {
        // The click lands below the field, which ends at y = 120, so it shows that the place of a
        // click does not matter.
        backend_->Click(t, 400, 300, code == kLeftClick ? 0 : 1);
      } else {
        // The code is captured by value because the action runs later, when the entry waits and
        // the virtual clock reaches t.
        backend_->At(t, [code] { platform::key_input(code); });
      }
      t += 20;
    }
  }
  // Runs one entry at the fixed place and returns 0 when the text is accepted, 2 when it is
  // cancelled. `out` needs room for `length` characters and the closing zero.
  int Entry(int length, int type, char* out) {
    return Command.GetGrString(out, length, kX, kY, kText, kField, type);
  }
};

struct Case {
  const char* name;
  int length, type;
  std::vector<int> inputs;
  int result;
  std::string text;
  // Whether a key still waits to be read once the entry has ended and all input has arrived.
  bool keyLeftOver;
};

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::vector<int> K(const std::string& s) {
  std::vector<int> k;
  // The unsigned char matters: a byte such as 0xFF stays 255, while a signed one would become -1,
  // which is kLeftClick.
  for (unsigned char c : s) k.push_back(c);
  return k;
}

TEST_F(TextEntryTest, EndsAndCharacterSets) {
  // Keys come 20 ms apart from 100. With "123456" in a field of five, the '5' at 180 ends the
  // entry without Enter, and the '6' at 200 is left for the next reader.
  const std::vector<Case> cases = {
      {"a one-character field ends when full", 1, 1, K("78"), 0, "7", true},
      {"the fifth character ends a five-character field", 5, 1, K("123456"), 0, "12345", true},
      {"Enter with nothing typed cancels", 5, 1, {kEnter}, 2, "", false},
      {"Enter accepts what is typed", 5, 1, K("12") + std::vector<int>{kEnter}, 0, "12", false},
      {"a line feed accepts too", 5, 1, K("12\n"), 0, "12", false},
      {"a left click with nothing typed cancels", 5, 1, {kLeftClick}, 2, "", false},
      {"a left click anywhere accepts the text", 5, 1, K("12") + std::vector<int>{kLeftClick}, 0, "12", false},
      {"a right click cancels also after typing", 5, 1, K("12") + std::vector<int>{kRightClick}, 2, "", false},
      {"Escape after typing cancels and empties", 5, 1, K("12") + std::vector<int>{kEscape}, 2, "", false},
      {"whole numbers: digits only", 5, 1, K(".-a+1 ,\r"), 0, "1", false},
      {"decimals: a second point is taken", 7, 2, K("1..2\r"), 0, "1..2", false},
      {"decimals: no minus, no letters", 7, 2, K("-e5\r"), 0, "5", false},
      {"names: all 78 kinds of character", 28, 3, K("C:\\a b-@_!?$*%^&#~Z9.\r"), 0, "C:\\a b-@_!?$*%^&#~Z9.", false},
      {"names: none of the others", 28, 3, K("\"'()+,/;<=>[]`{|}\tx\r"), 0, "x", false},
      {"Backspace with nothing typed does nothing", 5, 1, std::vector<int>{kBackspace} + K("5\r"), 0, "5", false},
      {"Backspace takes one character back", 5, 1, K("12") + std::vector<int>{kBackspace} + K("3\r"), 0, "13", false},
      {"Backspace frees room in a full field", 2, 1, K("1") + std::vector<int>{kBackspace} + K("23"), 0, "23", false},
      {"cursor and function keys are no characters", 5, 3, std::vector<int>{kUp, kLeft, 0x100 + 59} + K("a\r"), 0, "a", false},
      {"codes from 128 up are no characters", 5, 3, std::vector<int>{0xE9, 0xFF} + K("a\r"), 0, "a", false},
  };
  for (const Case& c : cases) {
    // A new start for each row, so that a key left over from one row cannot reach the next.
    FreshSystem();
    Input(100, c.inputs);
    // The filler shows that a cancelled entry empties the buffer and does not just leave it alone.
    char out[80] = "untouched";
    EXPECT_EQ(Entry(c.length, c.type, out), c.result) << c.name;
    EXPECT_EQ(std::string(out), c.text) << c.name;
    platform::delay(1000);  // every scheduled input has come
    EXPECT_EQ(platform::kbhit() != 0, c.keyLeftOver) << c.name;
  }
}

// Names typed for files take only what a DOS 8.3 name holds, and the point
// before the extension; anything else is refused at the key.
TEST_F(TextEntryTest, FileNamesTakeOnlyTheCharactersOfADosName) {
  const int type = TCommand::kFileNameChars;
  std::vector<int> printable;
  for (int c = 32; c < 127; c++) printable.push_back(c);
  char out[128];
  // The field of 120 is longer than the 95 printable characters, so it never fills and only Enter
  // ends the entry.
  Input(100, printable + std::vector<int>{kEnter});
  ASSERT_EQ(Entry(120, type, out), 0);
  // 73 of the 95 characters pass, in the order typed; the other 22 are dropped without ending the
  // entry.
  EXPECT_STREQ(out, "!#$%&-.0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ^_abcdefghijklmnopqrstuvwxyz~");

  struct Refused {
    int code;
    const char* why;
  };
  const Refused refused[] = {
      {' ', "a blank splits the POVRAY.EXE line of E.BAT"},
      {'*', "a wildcard names no file"},
      {'?', "a wildcard names no file"},
      {'\\', "a directory"},
      {':', "a drive"},
      {'/', "a path separator"},
      {'+', "a switch in an option file"},
      {'"', "a quote"},
      {'\t', "a control character"},
      {0x1A, "the end of a DOS text"},
      {0x7F, "a control character"},
      {0xE9, "codes from 128 up"},
  };
  for (const Refused& r : refused) {
    FreshSystem();
    // The 'a' after the refused code shows that the entry goes on: the result must be "a" alone,
    // neither cancelled nor with the code in front.
    Input(100, {r.code, 'a', kEnter});
    ASSERT_EQ(Entry(8, type, out), 0) << r.why;
    EXPECT_STREQ(out, "a") << r.code << ": " << r.why;
  }
}

TEST_F(TextEntryTest, KeysTypedBeforeTheEntryAreThrownAway) {
  // Queued directly, before the entry starts; if they were kept, the result would be "981".
  platform::key_input('9');
  platform::key_input('8');
  Input(100, K("1\r"));
  char out[8];
  EXPECT_EQ(Entry(5, 1, out), 0);
  EXPECT_STREQ(out, "1");
}

TEST_F(TextEntryTest, TheMouseIsAskedBeforeTheKeyboard) {
  // A right press made before the entry, and a key that comes after the keys
  // waiting at the start were thrown away (the entry's first look) but before
  // the first pass asks the keyboard (while it asks for the left button): the
  // press cancels, the key stays unread.
  platform::mouse_input_move(400, 300);
  // The button is up again before the entry looks, so the cancel can only come from a remembered
  // press. Waiting keys are thrown away at the start, but this press is not.
  platform::mouse_input_button(1, true);
  platform::mouse_input_button(1, false);
  backend_->AtTurn(2, [] { platform::key_input('1'); });
  char out[8];
  EXPECT_EQ(Entry(5, 1, out), 2);
  EXPECT_TRUE(platform::kbhit());
}

TEST_F(TextEntryTest, TheLongestFieldTakesSixtyFiveCharacters) {
  std::string text(65, 'a');
  Input(100, K(text + "b"));
  char out[66];
  EXPECT_EQ(Entry(65, 3, out), 0);
  EXPECT_EQ(std::string(out), text);
  // The 65th character, at 1380 ms, fills the field and ends the entry; the 'b' due at 1400 is
  // never delivered. Dropping it also keeps it out of the check for actions that have not run.
  EXPECT_EQ(backend_->DropPending(), 1u) << "the 66th character is not taken";
}

TEST_F(TextEntryTest, AFieldWithoutRoomTakesNothing) {
  Input(100, K("1"));
  char out[4] = "x";
  // Returns before the clock reaches 100 ms, so a length of 0 cancels at once, without waiting,
  // and still empties the buffer.
  EXPECT_EQ(Entry(0, 1, out), 2);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(backend_->DropPending(), 1u) << "the key is not read";
}

TEST_F(TextEntryTest, CharactersAreEchoedAndErasedInPlace) {
  // A look that never runs leaves -1, which fails each of the checks below.
  int afterTwo1 = -1, afterTwo2 = -1, afterBack2 = -1;
  Input(100, K("12"));
  backend_->At(200, [&] {
    afterTwo1 = InkInCell(kX, kText);
    afterTwo2 = InkInCell(kX + 8, kText);
  });
  Input(300, {kBackspace});
  // 300 ms after the key the cursor is in its dark phase.
  backend_->At(650, [&] { afterBack2 = InkInCell(kX + 8, kText); });
  Input(1000, {kEscape});
  char out[8];
  EXPECT_EQ(Entry(5, 1, out), 2);
  EXPECT_GT(afterTwo1, 0);
  EXPECT_GT(afterTwo2, 0);
  EXPECT_EQ(afterBack2, 0);
  // Drawing stays inside the field and the cursor is gone at the end.
  EXPECT_GT(InkInCell(kX, kText), 0);
  // Cancelling does not wipe the echo: the '1' stays on the screen, while the cell of the erased
  // '2', where the cursor stood, is empty.
  EXPECT_EQ(InkInCell(kX + 8, kText), 0);
  // Rows 92 and 118 lie in the bar, above and below the character cell, and must be untouched over
  // its whole width.
  for (int x = 80; x < 640; x++) {
    EXPECT_EQ(PixelAt(x, 92), kField);
    EXPECT_EQ(PixelAt(x, 118), kField);
  }
}

TEST_F(TextEntryTest, TheCursorBlinksFourTimesASecondWhileIdle) {
  std::vector<int> ink;
  // The cursor changes every 250 ms and starts lit, so each look falls 100 ms into a phase: 100 is
  // lit, 350 dark, 600 lit, and so on. Even indexes must therefore show ink.
  for (uint64_t t : {100, 350, 600, 850, 1100, 1350}) {
    backend_->At(t, [&] { ink.push_back(InkInCell(kX, kText)); });
  }
  uint64_t generationAt2s = 0, generationAt4s = 0;
  backend_->At(2000, [&] { generationAt2s = platform::framebuffergeneration(); });
  backend_->At(4000, [&] { generationAt4s = platform::framebuffergeneration(); });
  // Comes after the last look, so the entry is still idle during the whole span measured from 2000
  // to 4000 ms.
  Input(4100, {kEscape});
  char out[8];
  Entry(5, 1, out);
  ASSERT_EQ(ink.size(), 6u);
  for (size_t i = 0; i < ink.size(); i++) {
    if (i % 2 == 0)
      EXPECT_GT(ink[i], 0) << i;
    else
      EXPECT_EQ(ink[i], 0) << i;
  }
  // Two seconds of waiting draw the cursor about eight times, not once a pass.
  EXPECT_LE(generationAt4s - generationAt2s, 20u);
}

TEST_F(TextEntryTest, TheCursorShowsAtOnceAfterAKey) {
  int ink = -1;
  // The dark phase runs from 250 to 500 ms; without a restart of the blink by the key, the look at
  // 320 would find nothing. It looks one cell on because the '1' fills the first.
  Input(300, K("1"));  // in a phase in which the cursor is away
  backend_->At(320, [&] { ink = InkInCell(kX + 8, kText); });
  Input(1000, {kEscape});
  char out[8];
  Entry(5, 1, out);
  EXPECT_GT(ink, 0);
}

TEST_F(TextEntryTest, ThePointerIsHiddenDuringTheEntry) {
  // Starts as true, so the test fails if the look never runs.
  bool during = true;
  backend_->At(200, [&] { during = platform::mouse_pointer_visible(); });
  Input(300, {kEscape});
  char out[8];
  Entry(5, 1, out);
  EXPECT_FALSE(during);
  EXPECT_TRUE(platform::mouse_pointer_visible());
}

TEST_F(TextEntryTest, GetGrCharBlinksWhiteAndTheTextColourUntilAKeyComes) {
  std::vector<std::pair<int, int>> seen;  // white, text colour
  // One full cycle takes 1000 ms: white, nothing, text colour, nothing, 250 ms each.
  for (uint64_t t : {100, 350, 600, 850}) {
    backend_->At(t, [&] { seen.push_back({InkInCell(kX, 15), InkInCell(kX, kText)}); });
  }
  backend_->At(1000, [] { platform::key_input('a'); });
  // GetGrChar takes no coordinates; it draws its cursor at the current drawing position.
  platform::moveto(kX, kY);
  EXPECT_EQ(Command.GetGrChar(kText, kField), 'a');
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_GT(seen[0].first, 0);
  EXPECT_EQ(seen[0].second, 0);
  EXPECT_EQ(seen[1], std::make_pair(0, 0));
  EXPECT_EQ(seen[2].first, 0);
  EXPECT_GT(seen[2].second, 0);
  EXPECT_EQ(seen[3], std::make_pair(0, 0));
  // The cursor is erased and the key is not echoed; with the position unmoved as well, drawing the
  // character is left to the caller.
  EXPECT_EQ(InkInCell(kX, 15) + InkInCell(kX, kText), 0);
  EXPECT_EQ(platform::getx(), kX);
}

TEST_F(TextEntryTest, GetGrCharGivesHighCodesAsNegativeNumbers) {
  // The key waits before the call and is still returned: GetGrChar, unlike GetGrString, does not
  // throw away earlier keys.
  platform::key_input(0xE9);
  // 0xE9 is 233, and as a signed byte 233 - 256 = -23. A caller that compares the result with 0xE9
  // would not match.
  EXPECT_EQ(Command.GetGrChar(kText, kField), -23);
}

TEST_F(TextEntryTest, DoCursorDrawsAndErasesWithoutMovingOn) {
  platform::moveto(kX, kY);
  // The first argument chooses between drawing (1) and erasing (0). The position must stay put in
  // both cases, so that the erase hits the same cell and the next character lands there.
  Command.DoCursor(1, kText, kField);
  EXPECT_EQ(platform::getx(), kX);
  EXPECT_GT(InkInCell(kX, kText), 0);
  Command.DoCursor(0, kText, kField);
  EXPECT_EQ(InkInCell(kX, kText), 0);
  EXPECT_EQ(platform::getx(), kX);
  EXPECT_EQ(platform::gety(), kY);
}

}  // namespace
