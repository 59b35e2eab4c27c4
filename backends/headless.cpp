// The headless backend: scripted input on a virtual clock.
#include "backends/headless.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "common/wholenumber.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/mousedrv.h"
#include "backends/png.h"

namespace backends {

using namespace platform;  // the machine a backend presents

namespace {

// Counts twice in parse_script: before the start of a command line and once more after the last
// one. A script of one click presses at 500, releases at 550 and counts as used up at 1050.
constexpr uint64_t kLineGapMs = 500;
constexpr uint64_t kClickMs = 50;
constexpr uint64_t kDoubleClickGapMs = 100;
constexpr uint64_t kDragMs = 400;
constexpr uint64_t kDragStepMs = 20;
// 86400000, which fits even a 32-bit long, so read_wait can cast it without loss.
constexpr uint64_t kLongestWaitMs = 24ull * 3600 * 1000;
constexpr uint64_t kNoonMs = 12ull * 3600 * 1000;

// The detour through unsigned char matters: std::tolower is undefined for most negative values.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The words of a line up to a word that starts a comment.
std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i >= line.size()) break;
    size_t j = i;
    while (j < line.size() && !is_blank(line[j])) ++j;
    std::string w = line.substr(i, j - i);
    // A '#' inside a word stays, so "a#b" is one word, but "key #" loses its argument and fails
    // with the usage text.
    if (w[0] == '#') break;
    words.push_back(std::move(w));
    i = j;
  }
  return words;
}

bool number(const std::string& s, long lo, long hi, long* out) { return common::whole_number(s, lo, hi, out); }

}  // namespace

// A single character is taken as it stands, before lowering, so "A" and "a" stay different keys
// while "ENTER" and "enter" both give 13. Named keys without a character code give 0x100 plus a
// scan code, clear of the values 0 to 255.
int script_key_code(const std::string& name) {
  if (name.size() == 1) return static_cast<unsigned char>(name[0]);
  static const std::pair<const char*, int> kNames[] = {
      {"enter", 13},         {"return", 13},        {"esc", 27},           {"escape", 27},
      {"backspace", 8},      {"tab", 9},            {"space", 32},         {"up", 0x100 + 72},
      {"down", 0x100 + 80},  {"left", 0x100 + 75},  {"right", 0x100 + 77}, {"home", 0x100 + 71},
      {"end", 0x100 + 79},   {"pgup", 0x100 + 73},  {"pgdn", 0x100 + 81},  {"ins", 0x100 + 82},
      {"insert", 0x100 + 82}, {"del", 0x100 + 83},  {"delete", 0x100 + 83},
  };
  std::string n = lower(name);
  for (const auto& [key, code] : kNames)
    if (n == key) return code;
  long f = 0;
  // The range turns down "f11"; a lone "f" has already returned as a character.
  if (n.size() >= 2 && n[0] == 'f' && number(n.substr(1), 1, 10, &f))
    return 0x100 + kScanF1 + static_cast<int>(f) - 1;
  return -1;
}

namespace {

// One line of a script as it is read: its words, when it starts, and the
// events it adds. A reader of a command fills in `finish` (when the line
// ends) and says what is wrong in `error`.
struct ScriptLine {
  // name, text and out refer to the caller's objects, so a ScriptLine must not outlive the pass of
  // the loop in parse_script that makes it.
  const std::string& name;
  int line_no;
  const std::string& text;
  std::vector<std::string> w;
  uint64_t start;
  // Set equal to start by parse_script; a reader that leaves it alone makes a line that takes no
  // time.
  uint64_t finish;
  std::vector<ScriptEvent>& out;
  std::string error;

  bool fail(const std::string& what) {
    error = name + ":" + std::to_string(line_no) + ": " + what;
    return false;
  }
  // The reference points into out, and adding another event may move the storage, so fill this one
  // in first.
  ScriptEvent& event(uint64_t at, ScriptEvent::Kind kind) {
    ScriptEvent e;
    e.at = at;
    e.kind = kind;
    e.line = line_no;
    out.push_back(std::move(e));
    return out.back();
  }
  void move(uint64_t at, long x, long y) {
    ScriptEvent& e = event(at, ScriptEvent::kMove);
    e.x = static_cast<int>(x);
    e.y = static_cast<int>(y);
  }
  void button(uint64_t at, int b, bool down) {
    event(at, down ? ScriptEvent::kPress : ScriptEvent::kRelease).button = b;
  }
  // Reads w[first], w[first + 1] as a point on the screen.
  bool point(size_t first, long* x, long* y) {
    // The indices are not checked against w, so arity must have passed before; the readers ensure
    // this by the order of their || tests.
    if (!number(w[first], 0, kScreenWidth - 1, x))
      return fail("x must be a number from 0 to " + std::to_string(kScreenWidth - 1) + ", not '" +
                  w[first] + "'");
    if (!number(w[first + 1], 0, kScreenHeight - 1, y))
      return fail("y must be a number from 0 to " + std::to_string(kScreenHeight - 1) +
                  ", not '" + w[first + 1] + "'");
    return true;
  }
  // The line has n words after its command.
  bool arity(size_t n, const std::string& usage) {
    return w.size() == n + 1 || fail("usage: " + usage);
  }
};

bool read_move(ScriptLine& l) {
  long x = 0, y = 0;
  if (!l.arity(2, "move X Y") || !l.point(1, &x, &y)) return false;
  l.move(l.start, x, y);
  return true;
}

// click and rclick: the left or the right button.
bool read_click(ScriptLine& l) {
  const std::string cmd = lower(l.w[0]);
  long x = 0, y = 0;
  if (!l.arity(2, cmd + " X Y") || !l.point(1, &x, &y)) return false;
  const int b = cmd == "click" ? 0 : 1;
  // Events with the same time are delivered in the order they were added, so the move has to come
  // first for the press to land at (x, y).
  l.move(l.start, x, y);
  l.button(l.start, b, true);
  l.finish = l.start + kClickMs;
  l.button(l.finish, b, false);
  return true;
}

// Events must be added in rising order of time, here 0, 50, 100 and 150 ms from the start:
// advance_to stops at the first one not yet due and would hold back an earlier one behind it.
bool read_double_click(ScriptLine& l) {
  long x = 0, y = 0;
  if (!l.arity(2, "dclick X Y") || !l.point(1, &x, &y)) return false;
  l.move(l.start, x, y);
  l.button(l.start, 0, true);
  l.button(l.start + kClickMs, 0, false);
  l.button(l.start + kDoubleClickGapMs, 0, true);
  l.finish = l.start + kDoubleClickGapMs + kClickMs;
  l.button(l.finish, 0, false);
  return true;
}

bool read_drag(ScriptLine& l) {
  long x = 0, y = 0, x2 = 0, y2 = 0;
  if (!l.arity(4, "drag X1 Y1 X2 Y2") || !l.point(1, &x, &y) || !l.point(3, &x2, &y2))
    return false;
  l.move(l.start, x, y);
  l.button(l.start, 0, true);
  // 400 / 20 gives 20 steps: the loop adds moves 1 to 19, and the exact end point follows
  // separately. Multiplying before dividing keeps short drags even: over 50 pixels, step 1 is 50 *
  // 1 / 20 = 2, where 1 / 20 taken first would be 0.
  const long steps = static_cast<long>(kDragMs / kDragStepMs);
  for (long k = 1; k < steps; ++k)
    l.move(l.start + k * kDragStepMs, x + (x2 - x) * k / steps, y + (y2 - y) * k / steps);
  l.finish = l.start + kDragMs;
  l.move(l.finish, x2, y2);
  l.button(l.finish, 0, false);
  return true;
}

bool read_key(ScriptLine& l) {
  if (!l.arity(1, "key NAME")) return false;
  const int code = script_key_code(l.w[1]);
  if (code < 0) return l.fail("unknown key '" + l.w[1] + "'");
  l.event(l.start, ScriptEvent::kKey).key = code;
  return true;
}

bool read_type(ScriptLine& l) {
  // The text is the rest of the line after one blank, as it stands.
  size_t at = l.text.find_first_not_of(" \t");
  // Now at the blank after the command. The raw text is used because words_of drops the blanks and
  // stops at '#', while "type a # b" has to send "a # b".
  at += l.w[0].size();
  const std::string rest = at < l.text.size() ? l.text.substr(at + 1) : std::string();
  if (rest.empty()) return l.fail("usage: type TEXT");
  // All the keys fall due at the line's start, so even a long text takes no virtual time. The cast
  // keeps bytes above 127 from becoming negative codes.
  for (char c : rest) l.event(l.start, ScriptEvent::kKey).key = static_cast<unsigned char>(c);
  return true;
}

bool read_wait(ScriptLine& l) {
  long ms = 0;
  if (!l.arity(1, "wait MS")) return false;
  if (!number(l.w[1], 0, static_cast<long>(kLongestWaitMs), &ms))
    return l.fail("wait needs milliseconds from 0 to " + std::to_string(kLongestWaitMs) +
                  ", not '" + l.w[1] + "'");
  // The usual gap still follows: "wait 1000" started at 500 ends at 1500, and the next command
  // starts at 2000.
  l.finish = l.start + static_cast<uint64_t>(ms);
  return true;
}

bool read_snap(ScriptLine& l) {
  if (!l.arity(1, "snap FILE.png")) return false;
  l.event(l.start, ScriptEvent::kSnap).file = l.w[1];
  return true;
}

// Names here must be in lower case, since read_line lowers the word before comparing.
constexpr std::pair<const char*, bool (*)(ScriptLine&)> kCommands[] = {
    {"move", read_move},   {"click", read_click}, {"rclick", read_click},
    {"dclick", read_double_click}, {"drag", read_drag}, {"key", read_key},
    {"type", read_type},   {"wait", read_wait},   {"snap", read_snap},
};

// Reads one line into its events; false with the reason in l.error.
bool read_line(ScriptLine& l) {
  const std::string cmd = lower(l.w[0]);
  for (const auto& [command, read] : kCommands)
    if (cmd == command) return read(l);
  return l.fail("unknown command '" + l.w[0] + "'");
}

}  // namespace

// Stops at the first bad line and then leaves *events and *end untouched. The three result
// pointers may be null. An empty text is valid: no events, and an end of 500.
bool parse_script(const std::string& text, const std::string& name,
                  std::vector<ScriptEvent>* events, uint64_t* end, std::string* error) {
  std::vector<ScriptEvent> out;
  uint64_t last_end = 0;
  int line_no = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    ++line_no;
    // With CRLF line ends the '\r' would otherwise stick to the last word, or be sent as a key by
    // type.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> w = words_of(line);
    // A skipped line adds no time, but it has been counted, so errors still name the right line.
    if (w.empty()) continue;
    const uint64_t start = last_end + kLineGapMs;
    ScriptLine l{name, line_no, line, std::move(w), start, start, out, {}};
    if (!read_line(l)) {
      if (error) *error = l.error;
      return false;
    }
    last_end = l.finish;
  }
  if (events) *events = std::move(out);
  if (end) *end = last_end + kLineGapMs;
  if (error) error->clear();
  return true;
}

HeadlessBackend::HeadlessBackend(const std::string& script, const std::string& name)
    : name_(name) {
  if (!parse_script(script, name, &events_, &end_, &error_)) {
    events_.clear();
    // ok() judges by error_ alone, so a failed parse must leave some text in it.
    if (error_.empty()) error_ = name + ": cannot read the script";
  }
}

int HeadlessBackend::open_screen(std::string*) { return grOk; }

// Virtual time 0 is noon, whatever the real clock says, and the value wraps to 0 after twelve
// virtual hours.
uint64_t HeadlessBackend::time_of_day_ms() { return (kNoonMs + now_) % (24ull * 3600 * 1000); }

// Both halves are needed: a script of just "wait 2000" has no events, yet lasts until 3000.
bool HeadlessBackend::used_up() const { return next_ >= events_.size() && now_ >= end_; }

void HeadlessBackend::deliver(const ScriptEvent& e) {
  switch (e.kind) {
    case ScriptEvent::kMove:
      mouse_input_move(e.x, e.y);
      break;
    case ScriptEvent::kPress:
      mouse_input_button(e.button, true);
      break;
    case ScriptEvent::kRelease:
      mouse_input_button(e.button, false);
      break;
    case ScriptEvent::kKey:
      key_input(e.key);
      break;
    case ScriptEvent::kSnap: {
      std::string why;
      if (write_png_indexed(e.file, framebuffer(), kScreenWidth, kScreenHeight, &why)) {
        ++snapshots_;
      } else {
        // A failed snapshot is reported and left out of snapshots(), but the run goes on.
        std::fprintf(stderr, "vexdral: %s:%d: cannot write %s: %s\n", name_.c_str(), e.line,
                     e.file.c_str(), why.c_str());
      }
      break;
    }
  }
}

// The clock is set to an event's own time before its delivery, so now_ms() read meanwhile gives
// that time and not t. It never goes back, even when t has passed.
void HeadlessBackend::advance_to(uint64_t t) {
  while (next_ < events_.size() && events_[next_].at <= t) {
    const ScriptEvent& e = events_[next_++];
    now_ = std::max(now_, e.at);
    deliver(e);
  }
  now_ = std::max(now_, t);
  // Tested after the due events are delivered; standing exactly at the limit is still allowed.
  if (now_ > limit_) {
    std::fprintf(stderr, "vexdral: the script run passed its limit of %llu ms of virtual time\n",
                 static_cast<unsigned long long>(limit_));
    throw ExitRequest{4};
  }
}

// The clock stays put, so polling with pump alone never reaches later input; wait and sleep move
// time.
void HeadlessBackend::pump() { advance_to(now_); }

void HeadlessBackend::wait(uint64_t until) {
  advance_to(now_);
  // Tested before the clock moves, so the wait that arrives at end_ still returns and the one
  // after it ends the run. sleep has no such test.
  if (used_up()) {
    std::fprintf(stderr, "vexdral: script used up while the system waits for input\n");
    throw ExitRequest{3};
  }
  // The clock jumps to the next input, or to the deadline when that comes
  // first; it moves at least a millisecond.
  const uint64_t input = next_ < events_.size() ? events_[next_].at : end_;
  // At 500 with input due at 550, a deadline of 520 gives 520, and a past deadline of 100 gives
  // 501, so a caller looping on it still makes progress.
  advance_to(std::max(std::min(input, until), now_ + 1));
}

void HeadlessBackend::sleep(unsigned ms) { advance_to(now_ + ms); }

}  // namespace backends
