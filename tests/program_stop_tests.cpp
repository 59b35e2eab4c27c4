// While a program runs: closing the window stops it and ends the cycle, a key
// aborts it only when it asked for that, nothing typed meanwhile reaches the
// system; and where the editor opens when there is no terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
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
  std::function<void(int)> on_pump;  // gets the count of pumps so far
  bool windows = true;
  int pumps = 0;
  void pump() override {
    ++pumps;
    if (on_pump) on_pump(pumps);
  }
  bool interactive() const override { return true; }
  bool can_show_window() const override { return windows; }
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_ = testsupport::FreshMachineOn<WindowBackend>();
    home_.Mount({"C:\\TOOLS"});
    ASSERT_EQ(platform::dos_chdir("C:\\TOOLS"), 0);
    host::take_close_request();
  }
  void TearDown() override {
    platform::set_backend(nullptr);
    testsupport::FreshMachine();
  }
  // A shell script as a program of the host.
  std::string Script(const std::string& name, const std::string& body) {
    const std::string path = home_.file("TOOLS/" + name);
    WriteFile(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
  host::ChildRun Child(const std::string& body) {
    host::ChildRun run;
    run.program = Script("child", body);
    run.args = {run.program};
    return run;
  }
  host::ChildStatus RunQuiet(const host::ChildRun& run) {
    ::testing::internal::CaptureStdout();
    const host::ChildStatus st = host::run_child(run);
    said_ = ::testing::internal::GetCapturedStdout();
    return st;
  }
  static int LeftPresses() {
    platform::MouseRegs r;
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
    "trap 'echo interrupted; exit 7' INT\n"
    "echo ready\n"
    "sleep 20 & wait\n";

TEST_F(ProgramTest, KeysAndClicksMadeWhileAProgramRunsNeverReachTheSystem) {
  platform::key_input('x');  // typed before: not for the program either
  backend_->on_pump = [](int n) {
    if (n == 2) {
      platform::key_input(27);
      platform::key_input(0x100 + platform::kScanF1);
      platform::mouse_input_button(0, true);
      platform::mouse_input_button(0, false);
    }
  };
  const host::ChildStatus st = RunQuiet(Child("sleep 0.3\necho done\n"));
  ASSERT_TRUE(st.started) << st.error;
  EXPECT_EQ(st.exit_status, 0) << "a key does not stop a program that did not ask for it";
  EXPECT_FALSE(st.interrupted);
  EXPECT_GE(backend_->pumps, 2);
  EXPECT_FALSE(platform::discard_keys()) << "keys typed during the program are gone";
  EXPECT_EQ(LeftPresses(), 0) << "clicks made during the program are gone";
}

TEST_F(ProgramTest, AKeyInterruptsAProgramThatAsksForIt) {
  bool ready = false;
  host::ChildRun run = Child(kInterruptible);
  run.keys_interrupt = true;
  run.on_line = [&ready](const std::string& line) { ready = ready || line == "ready"; };
  backend_->on_pump = [&ready](int) {
    if (ready) platform::key_input(' ');
  };
  const host::ChildStatus st = RunQuiet(run);
  EXPECT_EQ(st.exit_status, 7) << said_;
  EXPECT_TRUE(st.interrupted);
  EXPECT_FALSE(st.closed);
  EXPECT_NE(said_.find("interrupted"), std::string::npos) << said_;
  EXPECT_FALSE(host::take_close_request());
}

TEST_F(ProgramTest, ClosingTheWindowInterruptsTheProgramAndIsKeptForTheCycle) {
  bool ready = false;
  host::ChildRun run = Child(kInterruptible);
  run.on_line = [&ready](const std::string& line) { ready = ready || line == "ready"; };
  backend_->on_pump = [&ready](int) {
    if (ready) platform::request_quit();
  };
  const host::ChildStatus st = RunQuiet(run);
  EXPECT_EQ(st.exit_status, 7) << said_;
  EXPECT_TRUE(st.interrupted);
  EXPECT_TRUE(st.closed);
  EXPECT_TRUE(host::take_close_request());
  EXPECT_FALSE(host::take_close_request()) << "asking forgets it";
}

TEST_F(ProgramTest, AProgramThatIgnoresTheInterruptIsTerminatedAfterItsGrace) {
  bool ready = false;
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
  host::ChildRun run = Child("trap '' INT TERM\necho ready\nwhile :; do sleep 1; done\n");
  run.stop_grace_ms = 100;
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

TEST_F(ProgramTest, ClosingTheWindowDuringAProgramEndsTheCycleAfterIt) {
  testsupport::TempDir home;
  fs::create_directories(home_.file("VEXDRAL"));
  fs::create_directories(home_.file("BIN"));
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
  EXPECT_EQ(said_.find("the system again"), std::string::npos) << said_;
}

// --- The editor without a terminal. ---

class EditTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    null_ = open("/dev/null", O_RDONLY);
    no_terminal_ = std::make_unique<testsupport::StdinAs>(null_);
    WriteFile(home_.file("TOOLS/scene.pov"), "sphere {}");
  }
  void TearDown() override {
    no_terminal_.reset();
    close(null_);
    ProgramTest::TearDown();
  }
  int Edit() {
    ::testing::internal::CaptureStdout();
    const int status = host::run_editor("SCENE.POV");
    said_ = ::testing::internal::GetCapturedStdout();
    return status;
  }
  std::string Screen() {
    std::string s;
    for (const std::string& l : platform::textscreen_lines()) s += l + "\n";
    return s;
  }
  int null_ = -1;
  std::unique_ptr<testsupport::StdinAs> no_terminal_;
};

TEST_F(EditTest, WithoutATerminalTheEditorRunsInATerminalEmulator) {
  const std::string terminal = Script("my-terminal", "printf '<%s>' \"$@\"\necho\n");
  testsupport::EnvAs term("TERMINAL", (terminal + " --title Edit").c_str());
  testsupport::EnvAs visual("VISUAL", "vi -n");
  EXPECT_EQ(Edit(), 0);
  const std::string want =
      "<--title><Edit><-e><vi><-n><" + home_.file("TOOLS/scene.pov") + ">";
  EXPECT_EQ(said_, want + "\n");
  EXPECT_NE(Screen().find(want.substr(0, 40)), std::string::npos)
      << "its output fills the text screen\n" << Screen();
}

TEST_F(EditTest, AWindowEditorOpensDirectly) {
  const std::string gedit = Script("gedit", "printf '[%s]' \"$@\"\necho\n");
  testsupport::EnvAs term("TERMINAL", "no-such-terminal-here");
  testsupport::EnvAs visual("VISUAL", gedit.c_str());
  EXPECT_EQ(Edit(), 0);
  EXPECT_EQ(said_, "[" + home_.file("TOOLS/scene.pov") + "]\n");
  EXPECT_TRUE(host::is_window_editor("/usr/bin/kate"));
  EXPECT_TRUE(host::is_window_editor("mousepad"));
  EXPECT_FALSE(host::is_window_editor("vi"));
  EXPECT_FALSE(host::is_window_editor("/opt/gedit/nano"));
}

TEST_F(EditTest, WithNeitherTerminalNorEmulatorItSaysSoPlainly) {
  testsupport::EnvAs visual("VISUAL", "vi");
  const std::string said =
      "Edit: no terminal to run the editor 'vi' in; SCENE.POV is not opened.\n"
      "Edit: set $TERMINAL to a terminal emulator, or $VISUAL to a window editor.\n";
  {
    testsupport::EnvAs term("TERMINAL", "no-such-terminal-here -x");
    EXPECT_EQ(Edit(), -1);
    EXPECT_EQ(said_, said);
  }
  // A window editor or an emulator needs a display the person sees.
  backend_->windows = false;
  const std::string gedit = Script("gedit", "echo STARTED\n");
  const std::string terminal = Script("my-terminal", "echo STARTED\n");
  testsupport::EnvAs term("TERMINAL", terminal.c_str());
  EXPECT_EQ(Edit(), -1);
  EXPECT_EQ(said_, said);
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
    // A scene slow enough to be interrupted.
    WriteFile(home_.file("POV/SLOW.POV"),
              "#version 3.7;\r\n"
              "camera { location <0, 1, -4> look_at <0, 0.5, 0> }\r\n"
              "light_source { <4, 6, -4> color rgb 1 area_light x, z, 9, 9 }\r\n"
              "sphere { <0, 1, 0>, 1 pigment { rgb <1, 0.2, 0.2> } finish { reflection 0.3 } }\r\n"
              "plane { y, 0 pigment { checker rgb 1 rgb 0 } }\r\n");
  }
  // Renders with the option line; the key goes in once POV-Ray has started
  // rendering.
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
      if (l.find("[Rendering") != std::string::npos) return true;
    }
    return false;
  }
  bool keyed_ = false;
  std::string report_;
};

TEST_F(PovAbortTest, AKeyAbortsARenderWithPlusX) {
  EXPECT_EQ(Render("+ISLOW.POV +FT +OPIC.TGA +W320 +H240 -D -P +X"), 2) << said_ << report_;
  EXPECT_TRUE(keyed_);
  EXPECT_NE(report_.find("Render cancelled by user"), std::string::npos) << report_;
  EXPECT_NE(said_.find("POV-Ray was aborted (exit status 2)."), std::string::npos) << said_;
  EXPECT_FALSE(platform::discard_keys()) << "the key that aborted is not the system's";
}

TEST_F(PovAbortTest, WithoutPlusXAKeyIsDroppedAndTheRenderFinishes) {
  EXPECT_EQ(Render("+ISLOW.POV +FT +OPIC.TGA +W160 +H120 -D -P -X"), 0) << said_ << report_;
  EXPECT_TRUE(keyed_) << "the key came while POV-Ray rendered";
  EXPECT_TRUE(fs::exists(home_.file("POV/PIC.TGA")));
  EXPECT_FALSE(platform::discard_keys());
}

}  // namespace
