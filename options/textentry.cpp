// Typed entry on the graphics screen: the one way the system takes text from
// the keyboard. Characters are echoed where they are typed, behind them a
// blinking underscore.
//
// The cursor blinks on the clock, not on the speed of the loop: it is drawn
// and erased only when its quarter-second phase changes, and the loop's own
// polls of the mouse and the keyboard let the machine sleep until a key, a
// click or the next phase, so an entry that waits for a key wakes four times
// a second.
#include <cstdint>
#include <cstring>

#include "files/filework.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/graphics.h"

using namespace platform;

namespace {

// The characters that each kind of field takes.
const char kWholeNumbers[] = "1234567890";
const char kDecimalNumbers[] = "1234567890.";
const char kNamesAndPaths[] =
    "1234567890:.\\ -@_!?abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ$*%^&#~";

// Whether a typed character belongs to the set of `type`. A file name takes
// the characters of names and paths that a DOS file name can hold, and the
// point before its extension.
bool InSet(int type, int c) {
  if (c <= 0 || c > 127) return false;
  const bool fileName = type == TCommand::kFileNameChars;
  const char* set = type == TCommand::kDecimalChars                ? kDecimalNumbers
                    : type == TCommand::kTextChars || fileName ? kNamesAndPaths
                                                                   : kWholeNumbers;
  if (std::strchr(set, c) == nullptr) return false;
  return !fileName || c == '.' || filework::NameChar(static_cast<char>(c));
}

// The longest entry any field asks for is 65 characters; this is room to spare.
constexpr int kLongestEntry = 127;

// How long the cursor stays shown, and stays away.
constexpr uint64_t kBlinkMs = 250;

const char uBarStr[2] = "_";

// The blink phase of the cursor, counted from the last restart.
class Blink {
 public:
  Blink() : start_(now_ms()) {}
  void Restart() { start_ = now_ms(); }
  // The phase 0, 1, 2 ... of the cycle of `phases` steps. The machine is
  // asked to wake the loop when the next phase begins, so a wait for a key
  // sleeps until then.
  int Phase(int phases) const {
    const uint64_t step = (now_ms() - start_) / kBlinkMs;
    wake_at(start_ + (step + 1) * kBlinkMs);
    return static_cast<int>(step % static_cast<uint64_t>(phases));
  }

 private:
  uint64_t start_;
};

// How an entry stands: still being typed, taken, or cancelled (the values
// GetGrString returns).
constexpr int kTyping = 1;
constexpr int kTaken = 0;
constexpr int kCancelled = 2;

// The text of one entry as it is typed, echoed at the graphics position.
class TypedText {
 public:
  TypedText(TCommand& command, int length, int fc, int bc, int type)
      : command_(command), length_(length), fc_(fc), bc_(bc), type_(type) {}

  bool Full() const { return letter_ > length_; }
  const char* text() const { return text_; }

  // Ends the entry as Enter or a left press does: what is typed is taken;
  // with nothing typed the entry is cancelled.
  int Take() {
    if (letter_ == 1) return kCancelled;
    text_[letter_ - 1] = '\0';
    return kTaken;
  }

  // One key typed; returns how the entry stands after it.
  int Key(int c) {
    if (c == 13 || c == 10) return Take();
    if (c == 27) {
      text_[0] = '\0';
      return kCancelled;
    }
    if (c == 8) {
      Rubout();
    } else if (c == 0) {
      // An extended key (a cursor or function key) is no character: its
      // scan code that follows is passed over with it.
      if (kbhit()) getch();
    } else if (InSet(type_, c)) {
      Echo(static_cast<char>(c));
    }
    return kTyping;
  }

 private:
  // Backspace: the last character goes, written over in the background colour.
  void Rubout() {
    if (letter_ > 1) {
      letter_--;
      setcolor(bc_);
      moveto(position_[letter_], gety());
      const char gone[2] = {text_[letter_ - 1], '\0'};
      outtext(gone);
      moveto(position_[letter_], gety());
    }
    command_.DoCursor(1, bc_, bc_);
  }

  void Echo(char c) {
    text_[letter_ - 1] = c;
    setcolor(fc_);
    position_[letter_] = getx();
    const char shown[2] = {c, '\0'};
    outtext(shown);
    letter_++;
  }

  TCommand& command_;
  const int length_, fc_, bc_, type_;
  char text_[kLongestEntry + 1] = {};
  int position_[kLongestEntry + 2] = {};  // where each character was written
  int letter_ = 1;                        // the place of the next character, from 1
};

}  // namespace

int TCommand::GetGrString(char* inputString, int Length, int x, int y, int FC, int BC, int type) {
  while (kbhit()) getch();

  if (Length > kLongestEntry) Length = kLongestEntry;
  TypedText typed(*this, Length, FC, BC, type);
  int LToggle = Length >= 1 ? kTyping : kCancelled;  // a field without room takes nothing

  PointerHidden hidden;
  settextjustify(LEFT_TEXT, TOP_TEXT);
  moveto(x, y);

  Blink blink;
  bool cursorShown = false;
  while (LToggle == kTyping) {
    if (typed.Full()) {
      LToggle = typed.Take();
    } else if (mouse.Pressed(0)) {
      LToggle = typed.Take();
    } else if (mouse.Pressed(1)) {
      LToggle = kCancelled;
    } else {
      const bool wanted = blink.Phase(2) == 0;
      if (wanted != cursorShown) {
        DoCursor(wanted ? 1 : 0, FC, BC);
        cursorShown = wanted;
      }
      if (kbhit()) {
        const int InputChar = GetGrChar(FC, BC);  // erases the cursor
        cursorShown = false;
        LToggle = typed.Key(InputChar);
        blink.Restart();  // the cursor shows at once at its new place
      }
    }
  }
  if (cursorShown) DoCursor(0, FC, BC);

  if (inputString != nullptr) {
    if (LToggle == kTaken) {
      std::memcpy(inputString, typed.text(), std::strlen(typed.text()) + 1);
    } else {
      inputString[0] = '\0';
    }
  }
  return LToggle;
}

int TCommand::GetGrChar(int Col, int BCC) {
  // While no key comes: white cursor, none, cursor in the text colour, none.
  Blink blink;
  int phase = -1;
  while (!kbhit()) {
    int now = blink.Phase(4);
    if (now != phase) {
      phase = now;
      switch (phase) {
        case 0: DoCursor(1, 15, BCC); break;
        case 2: DoCursor(1, Col, BCC); break;
        default: DoCursor(0, 0, BCC); break;
      }
    }
  }
  int code = getch();
  DoCursor(0, 0, BCC);
  return static_cast<signed char>(code);
}

void TCommand::DoCursor(int on, int color, int BKColor) {
  setcolor(on != 0 ? color : BKColor);
  int oldX = getx();
  outtext(uBarStr);
  moveto(oldX, gety());
}
