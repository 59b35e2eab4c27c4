// While a program runs: closing the window stops it and ends the cycle, a key
// aborts it only when it asked for that, nothing typed meanwhile reaches the
// system; and where the editor opens when there is no terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/batch.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/mousedrv.h"
#include "host/launcher.h"
#include "host/povray.h"
#include "host/programs.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// A window with someone at it: each pump may bring input, as a window's
// would while a program runs.
class WindowBackend : public testsupport::QuietBackend {
 public:
  // Called after the count has gone up, so the first call gets 1. Left empty, the pumps are only
  // counted.
  std::function<void(int)> on_pump;  // gets the count of pumps so far
  // Answers can_show_window() alone; interactive() stays true, so a test can take away the display
  // but still have a person there.
  bool windows = true;
  int pumps = 0;
  void pump() override {
    ++pumps;
    if (on_pump) on_pump(pumps);
  }
  bool interactive() const override { return true; }
  bool can_show_window() const override { return windows; }
};

// Gives each test a DOS machine whose C:\TOOLS is a real directory under home_, so a shell script
// written there is also a DOS program. backend_ only borrows the installed backend and is stale
// once another one is set.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_ = testsupport::FreshMachineOn<WindowBackend>();
    home_.Mount({"C:\\TOOLS"});
    ASSERT_EQ(platform::dos_chdir("C:\\TOOLS"), 0);
    // Reading the request also clears it, so one left over from an earlier test cannot stop this
    // test's program.
    host::take_close_request();
  }
  void TearDown() override {
    // on_pump may hold references to locals of the test body, which are gone by now; the backend
    // is dropped before the machine is made anew.
    platform::set_backend(nullptr);
    testsupport::FreshMachine();
  }
  // A shell script as a program of the host.
  std::string Script(const std::string& name, const std::string& body) {
    const std::string path = home_.file("TOOLS/" + name);
    WriteFile(path, "#!/bin/sh\n" + body);
    // This replaces the file's mode with 0700. Without the execute bit the system would refuse to
    // start the script.
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
  host::ChildRun Child(const std::string& body) {
    host::ChildRun run;
    // Each call rewrites TOOLS/child, so a test can have only one such child at a time.
    run.program = Script("child", body);
    // The argument list includes the program itself as its first entry, as argv does.
    run.args = {run.program};
    return run;
  }
  host::ChildStatus RunQuiet(const host::ChildRun& run) {
    ::testing::internal::CaptureStdout();
    // The capture must begin before the child starts and end after it; said_ then keeps the output
    // for checks and failure messages.
    const host::ChildStatus st = host::run_child(run);
    said_ = ::testing::internal::GetCapturedStdout();
    return st;
  }
  static int LeftPresses() {
    platform::MouseRegs r;
    // Mouse function 5 returns in BX how often the button given in BX (0 is the left one) was
    // pressed since the last such call, and sets that count back to zero. A second call in a row
    // therefore gives 0.
    r.ax = 5;
    r.bx = 0;
    platform::int33(r);
    return r.bx;
  }
  testsupport::HomeDrive home_;
  WindowBackend* backend_ = nullptr;
  std::string said_;
};

// A child that says when an interrupt reached it, and ends with status 7.
const char* const kInterruptible =
    "trap 'echo interrupted; kill $! 2>/dev/null; exit 7' INT\n"
    "echo ready\n"
    "sleep 20 & wait\n";

TEST_F(ProgramTest, KeysAndClicksMadeWhileAProgramRunsNeverReachTheSystem) {
  platform::key_input('x');  // typed before: not for the program either
  backend_->on_pump = [](int n) {
    // The input comes once, at the second pump, when the child is already being waited for. The
    // child's sleep of 0.3 s leaves time to get there.
    if (n == 2) {
      platform::key_input(27);
      // F1 has no character, so its scan code is passed with 0x100 added, which keeps it apart
      // from character codes such as 27.
      platform::key_input(0x100 + platform::kScanF1);
      platform::mouse_input_button(0, true);
      platform::mouse_input_button(0, false);
    }
  };
  const host::ChildStatus st = RunQuiet(Child("sleep 0.3\necho done\n"));
  ASSERT_TRUE(st.started) << st.error;
  EXPECT_EQ(st.exit_status, 0) << "a key does not stop a program that did not ask for it";
  EXPECT_FALSE(st.interrupted);
  // Guards the checks below: with fewer than two pumps no key or click would have been made, and
  // they would pass without testing anything.
  EXPECT_GE(backend_->pumps, 2);
  // False means that there was nothing to discard, so this covers the 'x' typed before the start
  // as well as Escape and F1.
  EXPECT_FALSE(platform::discard_keys()) << "keys typed during the program are gone";
  EXPECT_EQ(LeftPresses(), 0) << "clicks made during the program are gone";
}

TEST_F(ProgramTest, AKeyInterruptsAProgramThatAsksForIt) {
  bool ready = false;
  // The child sleeps in the background and waits, because a shell runs a trap only after a
  // foreground command ends, while wait is broken off at once. With a plain "sleep 20" the answer
  // to the interrupt would come up to 20 s late.
  host::ChildRun run = Child(kInterruptible);
  run.keys_interrupt = true;
  // The child prints "ready" after its trap is set. An interrupt sent earlier would kill the shell
  // by the default action, and there would be no exit status 7 to see.
  run.on_line = [&ready](const std::string& line) { ready = ready || line == "ready"; };
  backend_->on_pump = [&ready](int) {
    if (ready) platform::key_input(' ');
  };
  const host::ChildStatus st = RunQuiet(run);
  // Status 7 comes from the trap, which shows that the child got the interrupt and ended by
  // itself.
  EXPECT_EQ(st.exit_status, 7) << said_;
  EXPECT_TRUE(st.interrupted);
  // A key and a closed window both set interrupted; closed tells them apart, and a key must leave
  // no close request for the cycle.
  EXPECT_FALSE(st.closed);
  EXPECT_NE(said_.find("interrupted"), std::string::npos) << said_;
  EXPECT_FALSE(host::take_close_request());
}

TEST_F(ProgramTest, ClosingTheWindowInterruptsTheProgramAndIsKeptForTheCycle) {
  bool ready = false;
  // keys_interrupt is left unset here: closing the window must stop a program that did not ask for
  // keys.
  host::ChildRun run = Child(kInterruptible);
  run.on_line = [&ready](const std::string& line) { ready = ready || line == "ready"; };
  backend_->on_pump = [&ready](int) {
    if (ready) platform::request_quit();
  };
  const host::ChildStatus st = RunQuiet(run);
  EXPECT_EQ(st.exit_status, 7) << said_;
  EXPECT_TRUE(st.interrupted);
  EXPECT_TRUE(st.closed);
  // The child's end does not use up the request. It stays until someone asks, so the first call
  // gives true and the second false.
  EXPECT_TRUE(host::take_close_request());
  EXPECT_FALSE(host::take_close_request()) << "asking forgets it";
}

TEST_F(ProgramTest, AProgramThatIgnoresTheInterruptIsTerminatedAfterItsGrace) {
  bool ready = false;
  // An ignored signal stays ignored across exec, so sleep ignores the interrupt too. Since exec
  // puts sleep in the shell's place, the later SIGTERM reaches it directly and is what the status
  // reports.
  host::ChildRun run = Child("trap '' INT\necho ready\nexec sleep 60\n");
  run.stop_grace_ms = 100;  // not the 5 s a user's program gets
  run.on_line = [&ready](const std::string& line) { ready = ready || line == "ready"; };
  backend_->on_pump = [&ready](int) {
    if (ready) platform::request_quit();
  };
  const host::ChildStatus st = RunQuiet(run);
  EXPECT_EQ(st.signal, SIGTERM);
  EXPECT_TRUE(st.closed);
}

TEST_F(ProgramTest, AProgramThatIgnoresTheTerminationTooIsKilledAfterItsGrace) {
  bool ready = false;
  // The shell ignores both signals and starts a new short sleep whenever one ends, so only
  // SIGKILL, which cannot be ignored, stops it.
  host::ChildRun run = Child("trap '' INT TERM\necho ready\nwhile :; do sleep 1; done\n");
  run.stop_grace_ms = 100;
  // The two graces follow each other: interrupt, 100 ms, SIGTERM, 100 ms, SIGKILL. The child is
  // thus killed after about 200 ms.
  run.kill_grace_ms = 100;
  run.on_line = [&ready](const std::string& line) { ready = ready || line == "ready"; };
  backend_->on_pump = [&ready](int) {
    if (ready) platform::request_quit();
  };
  const host::ChildStatus st = RunQuiet(run);
  EXPECT_EQ(st.signal, SIGKILL);
  EXPECT_TRUE(st.interrupted);
  EXPECT_TRUE(st.closed);
}

// The descriptors this process has open.
int OpenDescriptors() {
  int n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) n += e.path().filename() != ".";
  return n;
}

TEST_F(ProgramTest, ARunLeftByAnExceptionGivesBackWhatItHeld) {
  struct sigaction before = {};
  sigaction(SIGINT, nullptr, &before);
  const int descriptors = OpenDescriptors();
  const std::string pid_file = home_.file("TOOLS/child.pid");
  host::ChildRun run = Child("echo $$ > '" + pid_file + "'\necho ready\nexec sleep 20\n");
  run.on_line = [](const std::string& line) {
    if (line == "ready") throw std::runtime_error("the reader gave up");
  };
  ::testing::internal::CaptureStdout();
  EXPECT_THROW(host::run_child(run), std::runtime_error);
  ::testing::internal::GetCapturedStdout();
  // The child is gone, reaped (no zombie left), its pipes closed, and an
  // interrupt from the terminal is ours again.
  const pid_t child = static_cast<pid_t>(std::stol(ReadFile(pid_file)));
  EXPECT_EQ(kill(child, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  EXPECT_EQ(OpenDescriptors(), descriptors);
  struct sigaction after = {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(ProgramTest, ClosingTheWindowDuringAProgramEndsTheCycleAfterIt) {
  // This is the batch host's own directory, apart from home_, which holds the files of drive C:.
  testsupport::TempDir home;
  fs::create_directories(home_.file("VEXDRAL"));
  fs::create_directories(home_.file("BIN"));
  // Only the name is that of a DOS program; the host runs it as a shell script. The short sleep
  // keeps it running while the window is pumped.
  WriteFile(home_.file("BIN/TOOL.EXE"), "#!/bin/sh\necho tool ran\nsleep 0.2\n");
  fs::permissions(home_.file("BIN/TOOL.EXE"), fs::perms::owner_all);
  // E.BAT runs the program and would start the system again.
  WriteFile(home_.file("VEXDRAL/E.BAT"), "C:\r\ncd\\BIN\r\nTOOL.EXE\r\nC:\r\ncd\\VEXDRAL\r\nSTART.BAT\r\n");
  WriteFile(home_.file("VEXDRAL/START.BAT"), "@ECHO OFF\r\nECHO the system again\r\n");
  backend_->on_pump = [](int) { platform::request_quit(); };
  host::HomeBatchHost batch(home.path());
  ::testing::internal::CaptureStdout();
  const platform::BatchOutcome out = platform::run_batch(batch, "C:\\VEXDRAL\\E.BAT");
  said_ = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.end, platform::BatchOutcome::kEndedByProgram);
  EXPECT_NE(said_.find("tool ran"), std::string::npos) << said_;
  // START.BAT is the last line of E.BAT, so the missing text shows that the batch stopped at
  // TOOL.EXE and did not run on.
  EXPECT_EQ(said_.find("the system again"), std::string::npos) << said_;
}

// --- A program that failed: the text screen is held. ---

// The cycle's host, with the wait at the window answered by the test.
class HeldHost : public host::HomeBatchHost {
 public:
  using HomeBatchHost::HomeBatchHost;
  platform::TextScreenAnswer answer = platform::TextScreenAnswer::kKey;
  std::vector<std::vector<std::string>> held;  // the text screen at each hold
  std::vector<std::string> prompts;
  platform::TextScreenAnswer HoldTextScreen(const std::string& prompt) override {
    // The lines are copied at the moment of the hold, because the cycle may go on to change the
    // screen afterwards.
    held.push_back(platform::textscreen_lines());
    prompts.push_back(prompt);
    // Answers at once; waiting for real input would hang the test.
    return answer;
  }
};

TEST(ProgramFailed, ByTheStatusItsRunnerReturned) {
  using K = platform::ProgramCall;
  // The same status can mean different things by kind: 1 is a failure for kPovRay, kEditor and
  // kHost but not for kSystem, and an aborted render is no failure. Values above 128 stand for a
  // signal: 143 is 128 + 15, 137 is 128 + 9.
  const struct {
    K::Kind kind;
    int status;
    bool failed;
  } cases[] = {
      {K::kPovRay, 0, false},  {K::kPovRay, 1, true},   {K::kPovRay, host::kPovAborted, false},
      {K::kPovRay, -1, true},  {K::kPovRay, 143, true}, {K::kPovRay, host::kPovPictureNotPlaced, true},
      {K::kPovRay, 3, true},   {K::kEditor, 0, false},  {K::kEditor, 1, true},
      {K::kEditor, -1, true},  {K::kHost, 0, false},    {K::kHost, 2, true},
      {K::kHost, -1, true},    {K::kHost, 137, true},   {K::kSystem, 1, false},
      {K::kSystem, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(host::program_failed(c.kind, c.status), c.failed) << c.kind << " " << c.status;
}

// Where someone sees the window, a program that failed (an error status, a
// signal, no program of this machine, no program at all) keeps the text
// screen up with its reason and the prompt; one that ran well does not; a
// headless run never waits; a closed window ends the cycle there.
TEST_F(ProgramTest, AProgramThatFailedHoldsTheTextScreenWithItsReason) {
  const struct {
    const char* what;
    const char* line;  // of E.BAT
    bool window;
    platform::TextScreenAnswer answer;
    const char* reason;  // the last line of the held screen; null: no hold
    bool again;          // the cycle went on to START.BAT
  } cases[] = {
      {"an error status", "FAIL.EXE", true, platform::TextScreenAnswer::kKey,
       "FAIL.EXE stopped with an error (exit status 3).", true},
      {"a signal", "KILLED.EXE", true, platform::TextScreenAnswer::kClick,
       "KILLED.EXE was stopped by signal 15.", true},
      {"no program of this machine", "BROKEN.EXE", true, platform::TextScreenAnswer::kKey,
       "BROKEN.EXE: cannot be started: Exec format error", true},
      {"no program at all", "GONE.EXE", true, platform::TextScreenAnswer::kKey,
       "Bad command or file name: GONE.EXE", true},
      {"a program that ran well", "GOOD.EXE", true, platform::TextScreenAnswer::kKey, nullptr,
       true},
      {"headless", "FAIL.EXE", false, platform::TextScreenAnswer::kKey, nullptr, true},
      {"the window closed meanwhile", "FAIL.EXE", true, platform::TextScreenAnswer::kClosed,
       "FAIL.EXE stopped with an error (exit status 3).", false},
      {"the window closed at no program at all", "GONE.EXE", true,
       platform::TextScreenAnswer::kClosed, "Bad command or file name: GONE.EXE", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // All rows run in one test, so SetUp does not come between them; the machine and its drive are
    // set up again here.
    testsupport::FreshMachine();
    home_.Mount({"C:\\TOOLS", "C:\\VEXDRAL"});
    Script("FAIL.EXE", "echo failing\nexit 3\n");
    // $$ is the shell's own process id, so the script ends itself by SIGTERM, the "signal 15" of
    // the expected reason.
    Script("KILLED.EXE", "kill -TERM $$\n");
    Script("GOOD.EXE", "echo fine\n");
    WriteFile(home_.file("TOOLS/BROKEN.EXE"), "MZ not for this machine");
    // With the execute bit set, the start gets as far as reading the content, which is neither a
    // script nor a native binary, hence "Exec format error". Without the bit the reason would be a
    // refused permission.
    fs::permissions(home_.file("TOOLS/BROKEN.EXE"), fs::perms::owner_all);
    // For the first row this is: C:, cd\TOOLS, FAIL.EXE, C:, cd\VEXDRAL, START.BAT. GONE.EXE is
    // never written, so its row finds no program.
    WriteFile(home_.file("VEXDRAL/E.BAT"),
              std::string("C:\r\ncd\\TOOLS\r\n") + c.line + "\r\nC:\r\ncd\\VEXDRAL\r\nSTART.BAT\r\n");
    // START.BAT would start the system again: a program.
    Script("AGAIN.EXE", "echo the system again\n");
    WriteFile(home_.file("VEXDRAL/START.BAT"), "@ECHO OFF\r\nC:\r\ncd\\TOOLS\r\nAGAIN.EXE\r\n");
    backend_->windows = c.window;
    testsupport::TempDir home;
    std::unique_ptr<platform::Backend> quiet;
    if (!c.window) quiet = std::make_unique<testsupport::QuietBackend>();
    // The backend passes to the platform and takes the place of the window. backend_ must not be
    // used from here until it is set again after the run.
    if (!c.window) platform::set_backend(std::move(quiet));
    HeldHost batch(home.path());
    batch.answer = c.answer;
    ::testing::internal::CaptureStdout();
    platform::run_batch(batch, "C:\\VEXDRAL\\E.BAT");
    said_ = ::testing::internal::GetCapturedStdout();
    // The next row writes backend_->windows, so a window backend has to be in place again before
    // the loop goes round.
    if (!c.window) backend_ = testsupport::FreshMachineOn<WindowBackend>();
    if (c.reason == nullptr) {
      EXPECT_TRUE(batch.held.empty());
    } else {
      ASSERT_EQ(batch.held.size(), 1u);
      // The check below reads the line before the last one, which exists only with two lines or
      // more.
      ASSERT_FALSE(batch.held[0].size() < 2);
      EXPECT_EQ(batch.held[0].end()[-2], c.reason) << "the reason is on the screen";
      EXPECT_EQ(batch.prompts[0], "Press a key or click to go on.");
      EXPECT_NE(ReadFile(home.file("textscreen")).find(c.reason), std::string::npos)
          << "kept before the wait";
    }
    // Both ways count: after a key or click the batch must reach START.BAT, after kClosed it must
    // not.
    EXPECT_EQ(said_.find("the system again") != std::string::npos, c.again) << said_;
    if (!c.window) {
      EXPECT_NE(said_.find("FAIL.EXE stopped with an error (exit status 3)."), std::string::npos)
          << "a headless run says it all the same";
    }
  }
}

// --- The editor without a terminal. ---

class EditTest : public ProgramTest {
 protected:
  void SetUp() override {
    // The base comes first: it mounts the drive into which the scene is written below.
    ProgramTest::SetUp();
    null_ = open("/dev/null", O_RDONLY);
    no_terminal_ = std::make_unique<testsupport::StdinAs>(null_);
    // The host file has a lower-case name while Edit() asks for SCENE.POV, so the tests also cover
    // finding a DOS name whatever its case on the host.
    WriteFile(home_.file("TOOLS/scene.pov"), "sphere {}");
  }
  void TearDown() override {
    // Standard input is put back before the descriptor that stood in for it is closed.
    no_terminal_.reset();
    close(null_);
    ProgramTest::TearDown();
  }
  int Edit() {
    ::testing::internal::CaptureStdout();
    // The status is the editor's own, 128 plus the number if a signal ended it, or -1 if no editor
    // could be opened.
    const int status = host::run_editor("SCENE.POV");
    said_ = ::testing::internal::GetCapturedStdout();
    return status;
  }
  std::string Screen() {
    std::string s;
    // Each line gets its newline back, so a message can be looked up together with its line end.
    for (const std::string& l : platform::textscreen_lines()) s += l + "\n";
    return s;
  }
  int null_ = -1;
  std::unique_ptr<testsupport::StdinAs> no_terminal_;
};

TEST_F(EditTest, WithoutATerminalTheEditorRunsInATerminalEmulator) {
  // printf repeats its format for each argument, so every argument shows in its own brackets and a
  // wrong split or join would be seen.
  const std::string terminal = Script("my-terminal", "printf '<%s>' \"$@\"\necho\n");
  // $TERMINAL and $VISUAL may carry options: both are split at spaces, and -e goes between the
  // emulator's words and the editor's.
  testsupport::EnvAs term("TERMINAL", (terminal + " --title Edit").c_str());
  testsupport::EnvAs visual("VISUAL", "vi -n");
  EXPECT_EQ(Edit(), 0);
  const std::string want =
      "<--title><Edit><-e><vi><-n><" + home_.file("TOOLS/scene.pov") + ">";
  EXPECT_EQ(said_, want + "\n");
  // Only the start is looked for, as the full length depends on the temporary directory. The 40
  // characters hold the 28 fixed ones, up to the "<" before the path, and 12 of the path.
  EXPECT_NE(Screen().find(want.substr(0, 40)), std::string::npos)
      << "its output fills the text screen\n" << Screen();
}

TEST_F(EditTest, AWindowEditorOpensDirectly) {
  const std::string gedit = Script("gedit", "printf '[%s]' \"$@\"\necho\n");
  // This names no program, so going through a terminal emulator would fail; the editor can only
  // have been started directly.
  testsupport::EnvAs term("TERMINAL", "no-such-terminal-here");
  testsupport::EnvAs visual("VISUAL", gedit.c_str());
  EXPECT_EQ(Edit(), 0);
  EXPECT_EQ(said_, "[" + home_.file("TOOLS/scene.pov") + "]\n");
  EXPECT_TRUE(host::is_window_editor("/usr/bin/kate"));
  EXPECT_TRUE(host::is_window_editor("mousepad"));
  EXPECT_FALSE(host::is_window_editor("vi"));
  // Only the last part of the path counts: the directory is called gedit, but the program is nano.
  EXPECT_FALSE(host::is_window_editor("/opt/gedit/nano"));
}

// An editor that ends with an error or by a signal says nothing of it
// itself: that is told, and its status counts as a failure.
TEST_F(EditTest, AnEditorThatFailsIsTold) {
  const struct {
    const char* what;
    const char* body;
    int status;
    const char* line;
  } cases[] = {
      {"an error status", "exit 4\n", 4, "ended with exit status 4."},
      {"a signal", "kill -TERM $$\n", 128 + 15, "was stopped by signal 15."},
      {"a good end", "exit 0\n", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The message is expected at the very top of the screen, so the lines of the row before have
    // to go.
    platform::textscreen_clear();
    Script("gedit", c.body);
    // TOOLS comes first, so the script is found before a gedit installed on this machine. The bare
    // name in $VISUAL is also what the message quotes.
    const std::string path = home_.file("TOOLS") + ":" + std::getenv("PATH");
    testsupport::EnvAs on_path("PATH", path.c_str());
    testsupport::EnvAs visual("VISUAL", "gedit");
    EXPECT_EQ(Edit(), c.status);
    EXPECT_EQ(host::program_failed(platform::ProgramCall::kEditor, c.status), c.line != nullptr);
    if (c.line == nullptr) {
      EXPECT_EQ(said_, "");
    } else {
      const std::string want = std::string("Edit: the editor 'gedit' ") + c.line + "\n";
      EXPECT_EQ(said_, want);
      // rfind with position 0 can match only at the start, so this asks whether the screen begins
      // with the message.
      EXPECT_EQ(Screen().rfind(want, 0), 0u) << "on the text screen too: " << Screen();
    }
  }
}

TEST_F(EditTest, WithNeitherTerminalNorEmulatorItSaysSoPlainly) {
  testsupport::EnvAs visual("VISUAL", "vi");
  const std::string said =
      "Edit: no terminal to run the editor 'vi' in; SCENE.POV is not opened.\n"
      "Edit: set $TERMINAL to a terminal emulator, or $VISUAL to a window editor.\n";
  {
    // The inner block ends this setting before $TERMINAL is given a working emulator below.
    testsupport::EnvAs term("TERMINAL", "no-such-terminal-here -x");
    EXPECT_EQ(Edit(), -1);
    EXPECT_EQ(said_, said);
  }
  // A window editor or an emulator needs a display the person sees.
  backend_->windows = false;
  // Both scripts would work if started, and would print STARTED; only the missing display keeps
  // them from being run.
  const std::string gedit = Script("gedit", "echo STARTED\n");
  const std::string terminal = Script("my-terminal", "echo STARTED\n");
  testsupport::EnvAs term("TERMINAL", terminal.c_str());
  EXPECT_EQ(Edit(), -1);
  EXPECT_EQ(said_, said);
  // Set on top of the earlier $VISUAL. Locals are destroyed in reverse order, so this one is
  // undone first.
  testsupport::EnvAs window_editor("VISUAL", gedit.c_str());
  EXPECT_EQ(Edit(), -1);
  EXPECT_EQ(said_.find("STARTED"), std::string::npos) << said_;
}

// --- POV-Ray: a key aborts a render that asks for it. ---

bool PovRayInstalled() { return !host::find_program("povray").empty(); }

class PovAbortTest : public ProgramTest {
 protected:
  void SetUp() override {
    if (!PovRayInstalled()) GTEST_SKIP() << "POV-Ray 3.7 (povray) is not installed";
    ProgramTest::SetUp();
    ASSERT_EQ(platform::dos_mkdir("C:\\POV"), 0);
    ASSERT_EQ(platform::dos_chdir("C:\\POV"), 0);
    WriteScene(9);
  }
  // A scene slow enough to be interrupted: the more lights in its area light
  // (n x n), the slower.
  void WriteScene(int n) {
    const std::string lights = std::to_string(n) + ", " + std::to_string(n);
    WriteFile(home_.file("POV/SLOW.POV"),
              "#version 3.7;\r\n"
              "camera { location <0, 1, -4> look_at <0, 0.5, 0> }\r\n"
              "light_source { <4, 6, -4> color rgb 1 area_light x, z, " + lights + " }\r\n"
              "sphere { <0, 1, 0>, 1 pigment { rgb <1, 0.2, 0.2> } finish { reflection 0.3 } }\r\n"
              "plane { y, 0 pigment { checker rgb 1 rgb 0 } }\r\n");
  }
  // Renders with the option line; the key goes in once POV-Ray's render
  // threads are at work (it tells the first pixels done). A cancel asked
  // for at the very start of the render, before the threads run, is lost
  // by POV-Ray itself: the render then runs to its end.
  int Render(const std::string& options) {
    WriteFile(home_.file("POV/SLOW.DEF"), " " + options + " \r\n");
    backend_->on_pump = [this](int) {
      if (!keyed_ && Started()) {
        platform::key_input('q');
        keyed_ = true;
      }
    };
    host::PovrayRun run;
    run.ini_path = home_.file("povray.ini");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = host::run_povray("SLOW.DEF", run);
    said_ = ::testing::internal::GetCapturedStdout();
    report_ = ::testing::internal::GetCapturedStderr();
    return status;
  }
  static bool Started() {
    for (const std::string& l : platform::textscreen_lines()) {
      if (l.find("Rendered ") != std::string::npos) return true;
    }
    return false;
  }
  bool keyed_ = false;
  std::string report_;
};

TEST_F(PovAbortTest, AKeyAbortsARenderWithPlusX) {
  // POV-Ray tells its first pixels some 200 ms into the render: the whole
  // render must take longer than that on a machine of many cores.
  WriteScene(24);
  EXPECT_EQ(Render("+ISLOW.POV +FT +OPIC.TGA +W640 +H480 -D -P +X"), 2) << said_ << report_;
  EXPECT_TRUE(keyed_);
  EXPECT_NE(report_.find("Render cancelled by user"), std::string::npos) << report_;
  EXPECT_NE(said_.find("POV-Ray was aborted (exit status 2)."), std::string::npos) << said_;
  EXPECT_FALSE(platform::discard_keys()) << "the key that aborted is not the system's";
}

TEST_F(PovAbortTest, WithoutPlusXAKeyIsDroppedAndTheRenderFinishes) {
  // This render has to run to its end, so it has a quarter of the pixels of the aborted one: 160 x
  // 120 is 19200 against 76800.
  EXPECT_EQ(Render("+ISLOW.POV +FT +OPIC.TGA +W160 +H120 -D -P -X"), 0) << said_ << report_;
  // Without this, a render that ended before the key was pressed would pass as one that ignored
  // it.
  EXPECT_TRUE(keyed_) << "the key came while POV-Ray rendered";
  EXPECT_TRUE(fs::exists(home_.file("POV/PIC.TGA")));
  EXPECT_FALSE(platform::discard_keys());
}

}  // namespace
