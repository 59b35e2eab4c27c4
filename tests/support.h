// Shared helpers of the tests: a quiet backend with a virtual clock, a
// temporary directory, a fresh machine, a home with a mounted C:, and a
// fixture that builds the system's global objects.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"

namespace testsupport {

// Where a wait of a virtual clock that steps ends: at `until`, but at most
// platform::kIdleWaitMs and at least 1 ms on from `clock`.
inline uint64_t WaitEnd(uint64_t clock, uint64_t until) {
  return std::max(clock + 1, std::min(until, clock + platform::kIdleWaitMs));
}

// No input at all; time only moves when the platform waits.
class QuietBackend : public platform::Backend {
 public:
  uint64_t clock = 0;
  bool screen_open = false;
  int open_result = 0;
  std::string open_reason;
  int open_screen(std::string* why) override {
    if (open_result != 0) {
      *why = open_reason;
      return open_result;
    }
    screen_open = true;
    return 0;
  }
  void close_screen() override { screen_open = false; }
  uint64_t now_ms() override { return clock; }
  uint64_t time_of_day_ms() override { return 12 * 3600000ull + clock; }
  void pump() override {}
  void wait(uint64_t until) override { clock = WaitEnd(clock, until); }
  void sleep(unsigned ms) override { clock += ms; }
};

// No clock at all; each time a poll that found nothing hands the backend its
// turn (a pump or a wait), the test's action runs and gets the count of such
// turns so far (input that arrives while a poll waits).
class IdleHookBackend : public platform::Backend {
 public:
  std::function<void(int)> on_idle;
  int idles = 0;
  int open_screen(std::string*) override { return 0; }
  void close_screen() override {}
  uint64_t now_ms() override { return 0; }
  uint64_t time_of_day_ms() override { return 0; }
  void pump() override { Turn(); }
  void wait(uint64_t) override { Turn(); }
  void sleep(unsigned) override {}

 private:
  void Turn() {
    ++idles;
    if (on_idle) on_idle(idles);
  }
};

// Input at fixed virtual times: each action runs when the clock reaches it.
// A wait that finds nothing left to deliver for 5 s of virtual time ends the
// run (ExitRequest with status 99), so a test never hangs. Every action a
// test schedules is meant to run: SystemTest checks at its end that each
// did, and a test whose actions see something for it checks NotRun() before
// it looks at what they saw.
class TimelineBackend : public QuietBackend {
 public:
  void At(uint64_t t, std::function<void()> action);
  // "" when every action scheduled so far has run (the release of a click
  // aside: the system may act on the press and not wait for it); else how
  // many have not and when the first of them is due.
  std::string NotRun() const;
  // Forgets the actions that have not run, so that none reaches a later
  // step: for a step that may or may not wait for input (a dialog that opens
  // only in some cases). The releases of clicks still come. Returns how many
  // were forgotten.
  size_t DropPending();
  // An action at the n-th time from now (1: the next) that a poll which
  // found nothing hands the backend its turn (a pump or a wait), whatever
  // the clock: input that comes between two looks of the system.
  void AtTurn(int n, std::function<void()> action);
  // Common actions.
  void Click(uint64_t t, int x, int y, int button = 0);
  // Input one step after another, from `from` on: a click, then 400 ms to the
  // next step; keys 30 ms apart, then 400 ms.
  void StartSteps(uint64_t from) { step_ = from; }
  void ClickStep(int x, int y, int button = 0);
  void KeysStep(const std::string& text);
  // A drag: a left press at (x1, y1), the pointer at (x2, y2) 300 ms later
  // and the release there at 400 ms; then 400 ms to the next step.
  void DragStep(int x1, int y1, int x2, int y2);
  // Two left clicks 100 ms apart; then 400 ms to the next step.
  void DoubleClickStep(int x, int y);
  // An action of the test's own (a look at the screen) 300 ms after the last
  // step began; 400 ms to the next step.
  void ActionStep(std::function<void()> action);
  void wait(uint64_t until) override;
  void sleep(unsigned ms) override;
  void pump() override;

 private:
  void Deliver();
  void Turn();
  struct Event {
    uint64_t at;
    std::function<void()> action;
    bool must_run;  // false for the release of a click: the system may act on the press alone
  };
  void Schedule(uint64_t t, std::function<void()> action, bool must_run);
  std::vector<Event> events_;
  size_t next_ = 0;
  uint64_t step_ = 0;
  uint64_t turns_ = 0;
  std::vector<std::pair<uint64_t, std::function<void()>>> at_turns_;
};

// A fresh directory under the system's temporary directory, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

// An environment variable set (or, with a null value, unset) while it lives.
class EnvAs {
 public:
  EnvAs(const char* name, const char* value);
  ~EnvAs();
  EnvAs(const EnvAs&) = delete;
  EnvAs& operator=(const EnvAs&) = delete;

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// Standard input taken from fd while it lives: a terminal or none.
class StdinAs {
 public:
  explicit StdinAs(int fd);
  ~StdinAs();
  StdinAs(const StdinAs&) = delete;
  StdinAs& operator=(const StdinAs&) = delete;

 private:
  int saved_;
};

// A disk that fills up, while it lives: once Fill(bytes) is called, a write
// that would make a file longer than that fails (EFBIG) as on a full disk,
// instead of ending the process. The old limit comes back at the end.
class FullDisk {
 public:
  FullDisk();
  ~FullDisk();
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
  void Fill(unsigned long bytes);

 private:
  rlimit old_limit_{};
  struct sigaction old_action_ {};
};

// A directory that cannot be written in while it lives (mode 0555), also
// for a test run as root: the thread's power to write where the permissions
// forbid it (CAP_DAC_OVERRIDE) is put aside meanwhile. Its mode comes back at
// the end.
class ReadOnlyDir {
 public:
  explicit ReadOnlyDir(std::string path);
  ~ReadOnlyDir();
  ReadOnlyDir(const ReadOnlyDir&) = delete;
  ReadOnlyDir& operator=(const ReadOnlyDir&) = delete;

 private:
  std::string path_;
  unsigned old_mode_ = 0;
  bool had_override_ = false;
};

// The screen as a copy of the framebuffer.
std::vector<uint8_t> Pixels();
int PixelAt(int x, int y);
// With VEXDRAL_TEST_SNAPS set, writes the screen (without the pointer) into
// that directory as NAME.png, for a look.
void SnapForLook(const std::string& name);
// Whether the frame of a pop-up window has its top-left corner at (x, y).
bool PopupAt(int x, int y);
// The pixels of a screen copy in the rectangle (l, t)-(r, b), corners
// included, row by row.
std::vector<uint8_t> Region(const std::vector<uint8_t>& screen, int l, int t, int r, int b);
// What the two dialogs that name a file to save (at (200, 120), 259 x 130)
// draw alike: the lines in MColor4, the cleared name field, "O.K.",
// "CANCEL", the field's frame in 7 and 8, and `status` on the status line.
void DrawNameDialogParts(const char* status);
// How many pixels differ between two screens outside the status line.
int DifferingOutsideStatusLine(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
// An option file of one option line and ten empty library lines.
std::string OptionFileText(const std::string& line);

// Whether a copy of the screen (640 x 480) shows `text` in the 8 x 8 font at
// (x, y) in colour fg: inside the text's cells the copy is fg exactly where
// the font has ink. The screen is the same afterwards.
bool ShowsText(const std::vector<uint8_t>& shot, int x, int y, const char* text, int fg);

// Runs a program with an argument vector and returns its exit status (-1 when
// it could not be run or did not exit).
int RunProgram(const std::vector<std::string>& args);
// The same with the program's standard output and standard error into files.
int RunQuietly(const std::vector<std::string>& args, const std::string& out,
               const std::string& err);

// The width and height in a Targa header ({-1, -1} when it is too short).
std::pair<int, int> TargaSize(const std::string& data);
// n library lines of an option file: two blanks and CR LF each.
std::string TwoBlankLines(int n);
// The entries of a DOS directory as the file window lists them: the
// directories first, each as "<NAME>" ("<NAME.EXT\\>"), then the files.
std::vector<std::string> WindowListing(const std::string& dir);

// A directory outside /tmp (a render's policy may leave /tmp out), made in
// /var/tmp and removed with all it holds at the end.
class DirOutsideTmp {
 public:
  DirOutsideTmp();
  ~DirOutsideTmp();
  DirOutsideTmp(const DirOutsideTmp&) = delete;
  DirOutsideTmp& operator=(const DirOutsideTmp&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A fresh machine for a test: the one reset (platform/machine.h), and none of
// what a reset keeps for the next program: no drive mounted, a blank text
// screen. The backend stays as it is.
void FreshMachine();

// A fresh machine presented on a new backend of type B, which it returns.
template <typename B>
B* FreshMachineOn() {
  auto backend = std::make_unique<B>();
  B* raw = backend.get();
  platform::set_backend(std::move(backend));
  FreshMachine();
  return raw;
}

// The current DOS directory with its drive ("C:\POV"); "(none)" when there
// is none.
std::string Cwd();

// A home for a test: a temporary directory mounted as drive C:, the only
// drive, holding C:\POV and C:\VEXDRAL (or the directories given), with C:
// current at its root. Each Mount starts it empty again.
class HomeDrive {
 public:
  void Mount(std::initializer_list<const char*> dirs = {"C:\\POV", "C:\\VEXDRAL"});
  const std::string& path() const { return dir_.path(); }
  std::string file(const std::string& name) const { return dir_.file(name); }

 private:
  TempDir dir_;
};

// A fresh machine without a backend, in a home (HomeDrive) mounted before each
// test and unmounted after it.
class HomeDriveTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  HomeDrive home_;
};

// The system's global objects on a fresh machine and a quiet backend, with
// the mouse enabled and the screen in graphics mode; torn down afterwards.
// A fixture puts its own set-up in SetUpFixture, so that FreshSystem gives a
// table's rows each a new start of the system prepared alike.
class SystemTest : public ::testing::Test {
 protected:
  void SetUp() final { FreshSystem(); }
  void TearDown() override;
  // Ends the system's objects of an earlier start, if any; then a fresh
  // machine on a new backend, the objects built, the mouse enabled, graphics
  // mode entered, and SetUpFixture.
  void FreshSystem();
  virtual void SetUpFixture() {}
  TimelineBackend* backend_ = nullptr;
  HomeDrive home_;  // mounted by the fixtures that work in a home
};

}  // namespace testsupport
