// The headless backend (scripts, virtual time) and the `vexdral` command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "backends/headless.h"
#include "host/launcher.h"
#include "platform/mousedrv.h"
#include "backends/png.h"
#include "tests/support.h"

namespace {

using backends::HeadlessBackend;
using backends::ScriptEvent;

// EXPECT_TRUE does not stop the test, so on a parse error the message is reported and the caller
// goes on with whatever events were collected. Callers that index the result check its size first.
std::vector<ScriptEvent> Parse(const std::string& text) {
  std::vector<ScriptEvent> events;
  uint64_t end = 0;
  std::string error;
  EXPECT_TRUE(backends::parse_script(text, "t", &events, &end, &error)) << error;
  return events;
}

// Press and release times of one button, in order.
std::vector<uint64_t> ButtonTimes(const std::vector<ScriptEvent>& events) {
  // The button number is not looked at, so a script that mixes left and right clicks would give
  // one merged list.
  std::vector<uint64_t> times;
  for (const auto& e : events)
    if (e.kind == ScriptEvent::kPress || e.kind == ScriptEvent::kRelease) times.push_back(e.at);
  return times;
}

TEST(HeadlessScript, ErrorsNameTheLine) {
  // Each expected text is only the start of the message, which lets an entry such as "s:1: x must
  // be" leave the rest open. Comments and blank lines count towards the line number, and "\r\n"
  // counts as one line end.
  const struct {
    const char* script;
    const char* error;
  } cases[] = {
      {"klick 1 2", "s:1: unknown command 'klick'"},
      {"# comment\n\nclick 1\n", "s:3: usage: click X Y"},
      {"move 1 2\nmove 640 2", "s:2: x must be a number from 0 to 639, not '640'"},
      {"move 1 480", "s:1: y must be a number from 0 to 479, not '480'"},
      {"click -1 5", "s:1: x must be"},
      {"wait soon", "s:1: wait needs milliseconds"},
      {"wait 10 20", "s:1: usage: wait MS"},
      {"key F11", "s:1: unknown key 'F11'"},
      {"key Enterr", "s:1: unknown key 'Enterr'"},
      {"type", "s:1: usage: type TEXT"},
      {"snap", "s:1: usage: snap FILE.png"},
      {"drag 1 2 3", "s:1: usage: drag X1 Y1 X2 Y2"},
      {"move 1 2\r\nrclick 5 5 5\r\n", "s:2: usage: rclick X Y"},
  };
  for (const auto& c : cases) {
    std::string error;
    std::vector<ScriptEvent> events;
    uint64_t end = 0;
    EXPECT_FALSE(backends::parse_script(c.script, "s", &events, &end, &error)) << c.script;
    // rfind with position 0 can match only at the very start, so the result is 0 exactly when the
    // message begins with the expected text.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << "script: " << c.script << "\nerror: " << error;
  }
  // The constructor reports a bad script through ok() and error() and does not throw. Its second
  // argument takes the place of the file name in the message.
  HeadlessBackend b("move 1 2\nfly\n", "my.script");
  EXPECT_FALSE(b.ok());
  EXPECT_EQ(b.error(), "my.script:2: unknown command 'fly'");
}

TEST(HeadlessScript, CommentsAndBlankLinesTakeNoTime) {
  auto events = Parse("# start\n\n   \nclick 10 20   # the first\n  # more\nclick 30 40\n");
  // The first command runs at 500 and releases at 550. The next one starts 500 ms after that
  // release, at 1050, and releases at 1100; the comment between them adds nothing.
  ASSERT_EQ(ButtonTimes(events), (std::vector<uint64_t>{500, 550, 1050, 1100}));
  // Events keep the line number of the source text: two blank lines and a comment come before the
  // first click, and another comment separates it from the second.
  EXPECT_EQ(events.front().line, 4);
  EXPECT_EQ(events.back().line, 6);
}

TEST(HeadlessScript, ClickMovesThenPressesAndReleasesFiftyLater) {
  auto events = Parse("rclick 100 200");
  // ASSERT, because the checks below index the three events.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, ScriptEvent::kMove);
  EXPECT_EQ(events[0].x, 100);
  EXPECT_EQ(events[0].y, 200);
  EXPECT_EQ(events[1].kind, ScriptEvent::kPress);
  // Buttons are numbered as in the mouse driver: 0 is left, 1 is right.
  EXPECT_EQ(events[1].button, 1);
  EXPECT_EQ(events[1].at, 500u);
  EXPECT_EQ(events[2].kind, ScriptEvent::kRelease);
  EXPECT_EQ(events[2].at, 550u);
}

TEST(HeadlessScript, DoubleClickTimes) {
  auto events = Parse("dclick 5 6\nmove 1 1");
  // Both clicks belong to one script line, so they are 50 ms apart from release to press and not
  // 500.
  EXPECT_EQ(ButtonTimes(events), (std::vector<uint64_t>{500, 550, 600, 650}));
  EXPECT_EQ(events.back().kind, ScriptEvent::kMove);
  EXPECT_EQ(events.back().at, 1150u) << "next line 500 ms after the last release";
}

TEST(HeadlessScript, DragMovesAlongTheWayEveryTwentyMs) {
  auto events = Parse("drag 100 100 300 200\nkey a");
  // The button is held for 400 ms, which at one move every 20 ms gives the 20 moves counted below.
  ASSERT_EQ(ButtonTimes(events), (std::vector<uint64_t>{500, 900}));
  // Serves as the "button is down" flag. It points into the vector, which stays valid because the
  // loop adds nothing to it.
  const ScriptEvent* press = nullptr;
  int last_x = -1;
  uint64_t last_at = 0;
  int moves = 0;
  for (const auto& e : events) {
    if (e.kind == ScriptEvent::kPress) {
      press = &e;
      EXPECT_EQ(last_x, 100) << "pressed at the start point";
    }
    if (e.kind == ScriptEvent::kMove) {
      if (press) {
        // For the first move after the press, last_at is the time of the opening move to the start
        // point. That move must therefore share the press time of 500, and the first step comes at
        // 520.
        EXPECT_EQ(e.at - last_at, 20u);
        EXPECT_GT(e.x, last_x);
        ++moves;
      }
      last_x = e.x;
      last_at = e.at;
    }
    if (e.kind == ScriptEvent::kRelease) {
      EXPECT_EQ(last_x, 300);
      // The last move and the release fall on the same millisecond, 900, with the move listed
      // first, so the button comes up at the end point.
      EXPECT_EQ(e.at, last_at);
    }
  }
  EXPECT_EQ(moves, 20);
  EXPECT_EQ(events.back().kind, ScriptEvent::kKey);
  EXPECT_EQ(events.back().at, 1400u);
}

TEST(HeadlessScript, WaitLastsItsTime) {
  auto events = Parse("wait 1000\nkey a\nwait 0\nkey b");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].at, 2000u);  // 500 + 1000 + 500
  EXPECT_EQ(events[1].at, 3000u);  // 2000, wait 0 at 2500, then 3000
  uint64_t end = 0;
  // The events and error pointers may be null when only the end time is wanted. The key comes at
  // 500, the wait runs from 1000 to 1300, and the closing 500 ms gap makes 1800.
  backends::parse_script("key a\nwait 300", "t", nullptr, &end, nullptr);
  EXPECT_EQ(end, 1800u);
}

TEST(HeadlessScript, KeyNames) {
  // Names match in any case, but a single letter keeps its own case as its code. Keys without a
  // character are 0x100 plus their scan code, so Up is 0x100 + 0x48 = 0x148. An unknown name gives
  // -1.
  const struct {
    const char* name;
    int code;
  } cases[] = {
      {"a", 'a'},        {"Z", 'Z'},        {"5", '5'},           {"Enter", 13},
      {"ESC", 27},       {"Backspace", 8},  {"tab", 9},           {"Space", 32},
      {"F1", 0x100 + 59}, {"f10", 0x100 + 68}, {"Up", 0x148},     {"Down", 0x150},
      {"Left", 0x14b},   {"Right", 0x14d},  {"Home", 0x147},      {"End", 0x14f},
      {"Del", 0x153},    {"Delete", 0x153}, {"Ins", 0x152},       {"Insert", 0x152},
      {"PgUp", 0x149},   {"PgDn", 0x151},   {"F0", -1},           {"F11", -1},
      {"Spacebar", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(backends::script_key_code(c.name), c.code) << c.name;
}

TEST(HeadlessScript, TypeTakesTheRestOfTheLine) {
  // One blank ends the command word; the second blank and the trailing one are typed. '#' starts
  // no comment here, and the characters all arrive at the same time.
  auto events = Parse("type  a#b c \n");
  std::string typed;
  for (const auto& e : events) {
    EXPECT_EQ(e.kind, ScriptEvent::kKey);
    EXPECT_EQ(e.at, 500u);
    typed += static_cast<char>(e.key);
  }
  EXPECT_EQ(typed, " a#b c ");
}

// Runs a script against the platform layer. Each test calls Start after SetUp has reset the
// machine and the mouse driver, then drives the virtual clock through platform calls or through
// the returned backend.
class HeadlessRunTest : public ::testing::Test {
 protected:
  HeadlessBackend* Start(const std::string& script) {
    auto b = std::make_unique<HeadlessBackend>(script, "test");
    EXPECT_TRUE(b->ok()) << b->error();
    // Ownership moves to the platform below, so the raw pointer is taken first. It may be used
    // until TearDown replaces the backend.
    HeadlessBackend* raw = b.get();
    platform::set_backend(std::move(b));
    return raw;
  }
  void SetUp() override {
    platform::mouse_set_present(true);
    testsupport::FreshMachine();
    platform::MouseRegs r;
    // Service 0 resets the mouse driver, so press and release counts from an earlier test cannot
    // show up in this one.
    platform::int33(r);  // reset
  }
  void TearDown() override {
    platform::set_backend(nullptr);
    testsupport::FreshMachine();
  }
  static platform::MouseRegs Ask(uint16_t service, uint16_t bx = 0) {
    // Calls the mouse driver as a DOS program would. Service 1 shows the pointer and 3 returns the
    // held buttons as bits in bx. Services 5 and 6 return how often button bx was pressed or
    // released since the last such call, with the position of the last one in cx and dx.
    platform::MouseRegs r;
    r.ax = service;
    r.bx = bx;
    platform::int33(r);
    return r;
  }
};

TEST_F(HeadlessRunTest, PollsFindTheClickWhenTheClockReachesIt) {
  HeadlessBackend* b = Start("click 100 200\n");
  // The virtual day starts at noon while now() starts at 0, so the time of day is noon plus now(),
  // as the last check of this test shows with 550.
  EXPECT_EQ(b->time_of_day_ms(), 12u * 3600 * 1000);
  int polls = 0;
  platform::MouseRegs r;
  // The limit of 1000 polls turns a clock that never advances into a failed check instead of an
  // endless loop.
  do {
    r = Ask(5, 0);
    ++polls;
  } while (r.bx == 0 && polls < 1000);
  EXPECT_EQ(r.bx, 1);
  EXPECT_EQ(r.cx, 100);
  EXPECT_EQ(r.dx, 200);
  EXPECT_EQ(b->now(), 500u) << "the wait stops at the event";
  EXPECT_EQ(polls, 2) << "an empty poll looks; the next, with nothing new, sleeps until the click";
  EXPECT_EQ(Ask(3).bx, 1) << "still held";
  // Takes the clock from 500 to 550, the moment of the release.
  platform::delay(50);
  EXPECT_EQ(Ask(3).bx, 0);
  EXPECT_EQ(b->time_of_day_ms(), 12u * 3600 * 1000 + 550);
}

// A loop that polls the keyboard and the mouse and asks to be woken every
// 250 ms (a blinking cursor) sleeps from deadline to deadline: a few passes
// for each, not one every few milliseconds.
TEST_F(HeadlessRunTest, AnIdleLoopWakesOnlyForItsDeadlinesAndInput) {
  HeadlessBackend* b = Start("wait 1500\nkey x\n");  // the key comes at 2500
  int passes = 0;
  uint64_t next = 250;
  std::vector<uint64_t> woke;
  while (!platform::kbhit()) {
    ++passes;
    if (b->now() >= next) {
      woke.push_back(b->now());
      next += 250;
    }
    // The deadline is given again on every pass, after next may have moved on, so the poll that
    // follows sleeps no further than the next blink.
    platform::wake_at(next);
    Ask(5, 0);
  }
  EXPECT_EQ(b->now(), 2500u) << "the key ends the wait";
  // 2500 ms hold ten deadlines of 250 ms. The bound allows about three passes for each, where
  // polling every few milliseconds would need hundreds.
  EXPECT_LE(passes, 35) << "ten deadlines, a few passes each";
  ASSERT_FALSE(woke.empty());
  // The number of entries is left open, because the tenth deadline, 2500, coincides with the key
  // that ends the loop.
  for (size_t i = 0; i < woke.size(); ++i)
    EXPECT_EQ(woke[i], 250 * (i + 1)) << "woken at the deadline itself";
}

TEST_F(HeadlessRunTest, SleepDeliversEverythingOnTheWayInOrder) {
  HeadlessBackend* b = Start("click 10 10\nclick 20 20\nkey Enter\n");
  // The clicks come at 500 and 1050 and the key at 1600, so one sleep passes them all. The driver
  // then reports two presses with the position of the second.
  b->sleep(5000);
  EXPECT_EQ(b->now(), 5000u);
  platform::MouseRegs r = Ask(5, 0);
  EXPECT_EQ(r.bx, 2);
  EXPECT_EQ(r.cx, 20);
  // Releases have their own counter, which reading the presses did not clear.
  EXPECT_EQ(Ask(6, 0).bx, 2);
  EXPECT_EQ(platform::getch(), 13);
}

TEST_F(HeadlessRunTest, WaitMovesAtMostToItsDeadlineAndAtLeastOneMs) {
  HeadlessBackend* b = Start("wait 100\nkey x\n");
  b->wait(b->now() + 7);
  EXPECT_EQ(b->now(), 7u);
  // A deadline that is already reached still costs 1 ms, so a loop that waits for "now" cannot
  // stop the clock.
  b->wait(b->now());
  EXPECT_EQ(b->now(), 8u);
  b->sleep(1000);
  EXPECT_EQ(b->now(), 1008u);
  EXPECT_FALSE(platform::kbhit()) << "the key comes at 1100";
  EXPECT_EQ(b->now(), 1008u) << "the first empty poll only looks";
  // The deadline would be 2008, but the key at 500 + 100 + 500 = 1100 comes first and ends the
  // wait.
  b->wait(b->now() + 1000);
  EXPECT_EQ(b->now(), 1100u) << "stops at the key";
  b->pump();
  EXPECT_EQ(b->now(), 1100u) << "pump never moves the clock";
  EXPECT_TRUE(platform::kbhit());
}

TEST_F(HeadlessRunTest, UsedUpScriptEndsTheRunWithStatusThree) {
  HeadlessBackend* b = Start("type ab\n");
  std::string typed;
  // Stays -1 if no ExitRequest is thrown, so the status check also catches a run that never ended.
  int status = -1;
  try {
    // Both keys come at 500. The third getch finds nothing left, lets the clock run to the
    // script's end at 1000, and then throws; the loop limit only guards against a hang.
    for (int i = 0; i < 100000; ++i) {
      int c = platform::getch();
      typed += static_cast<char>(c);
    }
  } catch (const platform::ExitRequest& e) {
    status = e.status;
  }
  EXPECT_EQ(typed, "ab");
  EXPECT_EQ(status, 3);
  EXPECT_TRUE(b->used_up());
  EXPECT_EQ(b->now(), 1000u) << "the trailing 500 ms ran out first";
}

TEST_F(HeadlessRunTest, OnlyAWaitForInputEndsAUsedUpRun) {
  HeadlessBackend* b = Start("");
  // The clock passes the end of the empty script without an exception, since a delay does not ask
  // for input.
  platform::delay(10000);
  EXPECT_TRUE(b->used_up());
  EXPECT_FALSE(platform::kbhit()) << "the first empty poll after the delay only looks";
  // The second empty poll would sleep until the next event, and as none can come any more it ends
  // the run.
  EXPECT_THROW(platform::kbhit(), platform::ExitRequest);
}

TEST_F(HeadlessRunTest, ClockLimitEndsARunThatNeverAsksForInput) {
  // The long wait keeps the script from being used up, so only the clock limit can end this run,
  // with status 4 instead of 3.
  HeadlessBackend* b = Start("wait 100000\n");
  b->set_clock_limit(2000);
  int status = -1;
  try {
    for (int i = 0; i < 100000; ++i) platform::delay(100);
  } catch (const platform::ExitRequest& e) {
    status = e.status;
  }
  EXPECT_EQ(status, 4);
  // At exactly 2000 the run goes on. The next delay of 100 ms crosses the limit, so the clock
  // stops somewhere from 2001 to 2100.
  EXPECT_GT(b->now(), 2000u);
  EXPECT_LE(b->now(), 2100u);
}

TEST_F(HeadlessRunTest, SnapWritesTheFramebufferWithoutThePointer) {
  testsupport::TempDir dir;
  std::string file = dir.file("shot.png");
  HeadlessBackend* b = Start("move 50 50\nsnap " + file + "\n");
  // Start has already installed the backend; a machine reset keeps it, so the script is still
  // there to play.
  platform::reset_machine();
  int driver = platform::VGA, mode = platform::VGAHI;
  platform::initgraph(&driver, &mode, "");
  ASSERT_EQ(platform::graphresult(), platform::grOk);
  platform::setfillstyle(platform::SOLID_FILL, platform::RED);
  platform::bar(10, 10, 100, 100);
  Ask(1);  // the pointer is shown over the bar: it must not be in the picture
  // The move happens at 500 and the snap at 1000, both within this sleep. The drawing must be
  // finished before it, as the picture is taken on the way.
  b->sleep(2000);
  EXPECT_EQ(b->snapshots(), 1);
  std::vector<uint8_t> pixels;
  int w = 0, h = 0;
  std::string error;
  ASSERT_TRUE(backends::read_png_indexed(file, &pixels, &w, &h, &error)) << error;
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  const uint8_t* fb = platform::framebuffer();
  // Both sides hold one palette index per pixel, 640 * 480 in all, so the whole picture is
  // compared.
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), fb));
  // The pointer stands at 50, 50 inside the bar. A pointer drawn into the picture would change the
  // pixels at and next to that point.
  EXPECT_EQ(pixels[50 * 640 + 50], platform::RED);
  EXPECT_EQ(pixels[51 * 640 + 51], platform::RED);
  platform::closegraph();
  platform::reset_machine();
}

TEST_F(HeadlessRunTest, StateLivesOnAcrossStartsOfTheSystem) {
  HeadlessBackend* b = Start("key a\nkey b\n");
  EXPECT_EQ(platform::getch(), 'a');
  // A new start of the system resets its own state but keeps the backend.
  platform::reset_machine();
  EXPECT_EQ(platform::backend(), b);
  EXPECT_EQ(platform::getch(), 'b');
  // The keys are due at 500 and 1000. Had the reset restarted the clock or the script, the second
  // getch would have returned 'a' again or left another time.
  EXPECT_EQ(b->now(), 1000u);
}

// The command line.
std::vector<char*> Argv(std::vector<std::string>& args) {
  // The pointers lead into the strings of args, which must outlive the result and must not be
  // changed meanwhile. The closing null matches argv[argc] of a C main.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

int Launch(std::vector<std::string> args) {
  // The program name goes in before Argv runs, because inserting moves the strings and would leave
  // the pointers dangling.
  args.insert(args.begin(), "vexdral");
  auto argv = Argv(args);
  return host::launcher_run(static_cast<int>(args.size()), argv.data());
}

TEST(HeadlessLauncher, CommandLineErrorsExitTwoWithoutTouchingTheHome) {
  testsupport::TempDir dir;
  // Only a name at this point: nothing creates the directory, so its existence afterwards means
  // the launcher did.
  std::string home = dir.file("home");
  testsupport::WriteFile(dir.file("bad.script"), "click 1 2\nclack\n");
  const std::vector<std::vector<std::string>> cases = {
      {"--frobnicate"},
      {"stray"},
      {"--headless"},
      {"--script", dir.file("bad.script")},
      {"--scale", "x"},
      {"--scale", "-1"},
      {"--home"},
      {"--headless", "--script", dir.file("missing.script")},
      {"--headless", "--script", dir.file("bad.script")},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c;
    // Put in front and in the "=" form, so that a case ending in an option without its value, such
    // as "--script", still ends the command line.
    args.insert(args.begin(), "--home=" + home);
    ::testing::internal::CaptureStderr();
    int status = Launch(args);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2) << c[0];
    EXPECT_FALSE(err.empty()) << c[0];
    EXPECT_FALSE(std::filesystem::exists(home)) << c[0];
  }
}

TEST(HeadlessLauncher, CommandLineErrorsSayWhatIsWrong) {
  testsupport::TempDir dir;
  const std::string home = dir.file("home");
  // Covers both "--name=value" and "--name value". The scale text stops before its upper limit,
  // and the empty "--home" must be refused although a good one precedes it.
  const struct {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{"--frobnicate=1"}, "vexdral: unknown option '--frobnicate'"},
      {{"-x"}, "vexdral: unknown option '-x'"},
      {{"--help=yes"}, "vexdral: option --help takes no value"},
      {{"--no-cluster=1"}, "vexdral: option --no-cluster takes no value"},
      {{"--script"}, "vexdral: option --script needs a value"},
      {{"--script="}, "vexdral: --script needs a file name"},
      {{"--home", ""}, "vexdral: --home needs a directory"},
      {{"--render-task="}, "vexdral: --render-task needs a file name"},
      {{"--scale=9999"}, "vexdral: --scale needs a whole number from 0 to"},
      {{"--cluster", "--no-cluster"}, "vexdral: --cluster and --no-cluster go alone, once"},
      {{"--render", "A.DEF", "--cluster-probe", "P"},
       "vexdral: --render, --render-task and --cluster-probe go alone"},
      {{"--render", "A.DEF", "--scale", "2"},
       "vexdral: --render renders one option file here: it takes only --home"},
      {{"--headless"}, "vexdral: --headless needs --script FILE"},
      {{"--script", "s.txt"}, "vexdral: --script goes with --headless"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "--home=" + home);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Launch(args), 2) << c.said;
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind(c.said, 0), 0u) << err;
    EXPECT_FALSE(std::filesystem::exists(home)) << c.said;
  }
}

TEST(HeadlessLauncher, ScriptErrorNamesFileAndLine) {
  testsupport::TempDir dir;
  std::string script = dir.file("bad.script");
  testsupport::WriteFile(script, "click 1 2\nclack\n");
  ::testing::internal::CaptureStderr();
  Launch({"--headless", "--script", script, "--home", dir.file("home")});
  std::string err = ::testing::internal::GetCapturedStderr();
  // The message carries the full path given on the command line, where the parser tests above pass
  // a short name.
  EXPECT_NE(err.find(script + ":2: unknown command 'clack'"), std::string::npos) << err;
}

TEST(HeadlessLauncher, HelpPrintsUsage) {
  ::testing::internal::CaptureStdout();
  // Help counts as success: it goes to standard output with status 0, while the errors above go to
  // standard error with status 2.
  EXPECT_EQ(Launch({"--help"}), 0);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("--headless"), std::string::npos);
  EXPECT_NE(out.find("--script"), std::string::npos);
  EXPECT_NE(out.find("--home"), std::string::npos);
  EXPECT_NE(out.find("--scale"), std::string::npos);
  EXPECT_NE(out.find("--version"), std::string::npos);
}

// The version comes from the build (the project's version in CMake); asking
// for it runs nothing and lays out no home. It takes no value.
TEST(HeadlessLauncher, VersionPrintsTheBuildsVersion) {
  testsupport::TempDir dir;
  const std::string home = dir.file("home");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Launch({"--home", home, "--version"}), 0);
  // The whole output is compared, so any extra line printed before or after the version fails.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            std::string("vexdral ") + VEXDRAL_VERSION + "\n");
  EXPECT_FALSE(std::filesystem::exists(home));

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Launch({"--version=1"}), 2);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("--version takes no value"),
            std::string::npos);
}

TEST(HeadlessLauncher, AHomeThatCannotBePreparedExitsOne) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("script"), "wait 10\n");
  // A plain file stands where the parent directory of the home should be, so the home cannot be
  // created below it.
  testsupport::WriteFile(dir.file("file"), "not a directory");
  ::testing::internal::CaptureStderr();
  // The options and the script are valid here, which gets the run past the command line checks;
  // status 1 sets this failure apart from the 2 of a usage error.
  int status =
      Launch({"--headless", "--script", dir.file("script"), "--home", dir.file("file") + "/home"});
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(err.empty());
}

}  // namespace
