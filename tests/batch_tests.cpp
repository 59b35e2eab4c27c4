// The batch processor on tables of batch files, the programs it starts (child
// processes, their output, the editor, host programs) and the text screen they
// write into.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/batch.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "host/programs.h"
#include "host/textscreen_file.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using platform::BatchOutcome;
using platform::ProgramCall;
using platform::ProgramResult;
using testsupport::Cwd;

// Upper-cases byte by byte. The inner cast is needed because std::toupper is undefined for
// negative values, which a plain char above 0x7F can be.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Batch files and program files from a table; a log of what happened.
class TableHost : public platform::BatchHost {
 public:
  // The keys have to be written in upper case: Full() raises the path it is asked for and then
  // looks for an exact match, so a lower-case key would not be found.
  std::map<std::string, std::vector<std::string>> batches;  // full DOS path, upper case
  std::set<std::string> programs;                           // full DOS paths, upper case
  // Say() and Run() append to the same list, so comparing it checks the order of messages and
  // program runs as well as their text.
  std::vector<std::string> log;  // "say TEXT" and "run KIND PATH|ARGS @DIR"
  // What a program does when it runs (the system rewrites E.BAT, ...).
  std::function<ProgramResult(const ProgramCall&)> on_run;

  // A DOS path as the current directory makes it.
  static std::string Full(const std::string& path) {
    // Three forms: a path with a drive is taken as it stands, one that starts with a backslash
    // gets the current drive, and the rest is joined to the current directory. In C:\POV,
    // "tool.com" becomes "C:\POV\TOOL.COM" and "\a.bat" becomes "C:\A.BAT". "C:NAME" is not
    // resolved against the directory of C:, so the tables cannot serve that form.
    std::string p = Upper(path);
    if (p.size() >= 2 && p[1] == ':') return p;
    const std::string cwd = Cwd();
    if (!p.empty() && p[0] == '\\') return cwd.substr(0, 2) + p;
    // A root directory such as "C:\" already ends in a backslash; adding a second one would give a
    // key that no table holds.
    return cwd + (cwd.back() == '\\' ? "" : "\\") + p;
  }
  bool ReadBatch(const std::string& path, std::vector<std::string>* lines) override {
    auto it = batches.find(Full(path));
    // An unknown file leaves *lines untouched; the caller has to go by the return value.
    if (it == batches.end()) return false;
    *lines = it->second;
    return true;
  }
  bool IsFile(const std::string& path) override {
    const std::string full = Full(path);
    // A name in either table counts as a file. A .BAT listed in programs therefore exists here
    // while ReadBatch() refuses it, which is how a test sets up a batch file that is there but
    // cannot be read.
    return batches.count(full) > 0 || programs.count(full) > 0;
  }
  ProgramResult Run(const ProgramCall& call) override {
    // Indexed by call.kind, so the order of these words has to follow the order of the kinds in
    // ProgramCall.
    static const char* kinds[] = {"system", "povray", "editor", "host"};
    // Logged before on_run is called, so the directory is the one the program was started in even
    // when on_run changes it. The arguments go in unchanged, trailing blanks included.
    log.push_back(std::string("run ") + kinds[call.kind] + " " + call.path + "|" + call.args +
                  " @" + Cwd());
    // An empty std::function throws when called, so a test that sets no on_run gets a
    // default-built result instead.
    return on_run ? on_run(call) : ProgramResult{};
  }
  void Say(const std::string& line) override { log.push_back("say " + line); }
};

class BatchTest : public testsupport::HomeDriveTest {
 protected:
  // Replaces the base class's SetUp() without calling it; Start() does the whole preparation, so a
  // test can also call it again in its body.
  void SetUp() override { Start(); }
  // A fresh machine in the home, with D: besides it and C:\VEXDRAL current.
  void Start() {
    // The reset comes first, because the mounts, the current drive and the current directory set
    // below are state of the machine it makes new.
    testsupport::FreshMachine();
    home_.Mount({"C:\\VEXDRAL", "C:\\POV", "C:\\POV\\SCENES"});
    platform::dos_mount('D', d_.path());
    fs::create_directories(d_.file("WORK"));
    // Drives count from 0 for A:, so 2 is C:. The drive is chosen separately because in DOS a
    // chdir to a path with a drive sets that drive's directory without making the drive current.
    platform::setdisk(2);
    // A failed ASSERT returns from Start() and no further. Called through SetUp() it keeps the
    // test body from running; called from inside a test it marks the failure and the body goes on.
    ASSERT_EQ(platform::dos_chdir("C:\\VEXDRAL"), 0);
  }
  testsupport::TempDir d_;
  TableHost host_;
};

// The cycle of one render: START.BAT starts the system, which prepares E.BAT
// for POV-Ray; E.BAT runs POV-Ray in its directory and names START.BAT, which
// starts the system again; that one leaves E.BAT as one blank and all ends.
TEST_F(BatchTest, OneRenderRunsPovRayBetweenTwoStartsAndEndsAtTheBlankEBat) {
  host_.programs = {"C:\\VEXDRAL\\VEXDRAL.EXE", "C:\\POV\\POVRAY.EXE"};
  host_.batches["C:\\VEXDRAL\\START.BAT"] = {"@ECHO OFF", "C:", "cd\\VEXDRAL", "VEXDRAL.EXE /s ",
                                             "E.BAT"};
  // Tells the two starts apart. The first writes the six-line E.BAT that runs POV-Ray and names
  // START.BAT again, the second writes the single blank that ends the cycle. E.BAT is in no table
  // until the first start, so START.BAT's last line works only if the file is looked up after the
  // system has run.
  int starts = 0;
  host_.on_run = [&](const ProgramCall& call) {
    if (call.kind == ProgramCall::kSystem) {
      ++starts;
      host_.batches["C:\\VEXDRAL\\E.BAT"] =
          starts == 1 ? std::vector<std::string>{"C:", "cd\\POV",     "POVRAY.EXE SCENE.DEF",
                                                 "C:", "cd\\VEXDRAL", "START.BAT"}
                      : std::vector<std::string>{" "};
      platform::dos_chdir("C:\\VEXDRAL");  // the system ends in its own directory
    }
    return ProgramResult{};
  };
  const BatchOutcome out = platform::run_batch(host_, "C:\\VEXDRAL\\START.BAT");
  EXPECT_EQ(out.end, BatchOutcome::kFinished);
  // The two blanks before "@" are the trailing blank of the line "VEXDRAL.EXE /s " and the one the
  // log adds. The absence of "say" entries is checked too: E.BAT does not turn echo off itself, so
  // the state set by START.BAT has to carry over.
  const std::vector<std::string> want = {
      "run system VEXDRAL.EXE|/s  @C:\\VEXDRAL",
      "run povray POVRAY.EXE|SCENE.DEF @C:\\POV",
      "run system VEXDRAL.EXE|/s  @C:\\VEXDRAL",
  };
  EXPECT_EQ(host_.log, want);
}

// One row: a label printed when the row fails, the batch lines to run, and the complete log they
// must leave. An empty log therefore means that nothing was said or run.
struct LineCase {
  const char* what;
  std::vector<std::string> lines;
  std::vector<std::string> log;
};

// The argument text loses its leading blanks but keeps the inner and trailing ones: "TOOL  a  b "
// passes "a  b ". A slash ends the program name even without a blank, so "vexdral.exe/s" looks for
// vexdral.exe, which is not found because the current directory is then C:\POV.
TEST_F(BatchTest, EachKindOfLineDoesWhatDosDoes) {
  // In the drive row, "cd D:\WORK" sets the directory of D: while C: stays current, so the next
  // "cd" still says C:\VEXDRAL. After "D:" it says D:\WORK, and "cd c:" shows the directory of C:
  // without going there. In the first row the prompt shows C:\VEXDRAL because a line is echoed
  // before it is carried out.
  const std::vector<LineCase> cases = {
      {"echo is on at first and shows each line with its prompt",
       {"cd\\POV", "@cd SCENES"},
       {"say C:\\VEXDRAL>cd\\POV"}},
      {"ECHO OFF, a text, an empty line, the state",
       {"@ECHO OFF", "ECHO  two  blanks", "ECHO.", "echo", "ECHO ON", "ECHO"},
       {"say  two  blanks", "say ", "say ECHO is off", "say C:\\VEXDRAL>ECHO", "say ECHO is on"}},
      {"remarks, labels and blank lines do nothing",
       {"@ECHO OFF", "REM run nothing", ":again", "   ", "", "\t"},
       {}},
      {"cd alone shows the directory; cd\\, cd .., chdir change it",
       {"@ECHO OFF", "cd", "cd\\POV\\SCENES", "cd", "cd ..", "cd", "CHDIR \\", "cd"},
       {"say C:\\VEXDRAL", "say C:\\POV\\SCENES", "say C:\\POV", "say C:\\"}},
      {"a drive line changes the drive; cd D: shows D's directory",
       {"@ECHO OFF", "cd D:\\WORK", "cd", "D:", "cd", "cd c:"},
       {"say C:\\VEXDRAL", "say D:\\WORK", "say C:\\VEXDRAL"}},
      {"errors are said and the batch goes on",
       {"@ECHO OFF", "cd\\NOWHERE", "Q:", "NOSUCH.EXE 1", "NOSUCH", "ECHO still here"},
       {"say Invalid directory", "say Invalid drive",
        "say Bad command or file name: NOSUCH.EXE", "say Bad command or file name: NOSUCH",
        "say still here"}},
      {"programs are found with .COM before .EXE, also by name alone",
       {"@ECHO OFF", "cd\\POV", "TOOL  a  b ", "POVRAY SCENE.DEF", "vexdral.exe/s"},
       {"run host TOOL.COM|a  b  @C:\\POV", "run povray POVRAY.EXE|SCENE.DEF @C:\\POV",
        "say Bad command or file name: vexdral.exe"}},
      {"a program with its path runs from the current directory",
       {"@ECHO OFF", "C:\\VEXDRAL\\VEXDRAL.EXE /s ", "\\POV\\TOOL.EXE x"},
       {"run system C:\\VEXDRAL\\VEXDRAL.EXE|/s  @C:\\VEXDRAL",
        "run host \\POV\\TOOL.EXE|x @C:\\VEXDRAL"}},
      {"Edit in any case is the editor",
       {"@ECHO OFF", "cd\\POV\\SCENES", "Edit SPHERE.POV", "EDIT", "edit.com a.pov"},
       {"run editor |SPHERE.POV @C:\\POV\\SCENES", "run editor | @C:\\POV\\SCENES",
        "run editor |a.pov @C:\\POV\\SCENES"}},
      {"Ctrl-Z ends the file", {"@ECHO OFF", "ECHO a\x1a", "ECHO b"}, {"say a"}},
  };
  for (const LineCase& c : cases) {
    // Rows change the drive and the directory, so the machine is set up anew for each; the local
    // host gives each an empty log in the same way.
    Start();
    TableHost host;
    // TOOL is there as .COM and as .EXE so that the search order shows: the bare name must give
    // TOOL.COM, while "\POV\TOOL.EXE" with its extension must give the .EXE.
    host.programs = {"C:\\VEXDRAL\\VEXDRAL.EXE", "C:\\POV\\POVRAY.EXE", "C:\\POV\\TOOL.COM",
                     "C:\\POV\\TOOL.EXE"};
    platform::run_batch_lines(host, c.lines);
    EXPECT_EQ(host.log, c.log) << c.what;
  }
}

TEST_F(BatchTest, ControlPassesToANamedBatchFileForGoodWithEchoAsItWas) {
  // Naming a batch file hands control over with no return, so "ECHO never" must not run. Echo is
  // turned off here and in the starting lines but not in B.BAT or C.BAT; a log without prompts
  // shows that the state travels along.
  host_.batches["C:\\VEXDRAL\\A.BAT"] = {"@ECHO OFF", "B", "ECHO never"};
  host_.batches["C:\\POV\\B.BAT"] = {"ECHO in b", "cd\\VEXDRAL", "C.BAT x"};
  host_.batches["C:\\VEXDRAL\\C.BAT"] = {"ECHO in c"};
  // A decoy beside A.BAT: it would run if names were looked up in the directory of the batch file
  // that holds them instead of the current one.
  host_.batches["C:\\VEXDRAL\\B.BAT"] = {"ECHO wrong b"};
  ASSERT_EQ(platform::run_batch_lines(host_, {"@ECHO OFF", "cd\\POV", "\\VEXDRAL\\A.BAT"}).end,
            BatchOutcome::kFinished);
  // A.BAT runs in C:\POV, so its "B" is C:\POV\B.BAT.
  EXPECT_EQ(host_.log, (std::vector<std::string>{"say in b", "say in c"}));
}

TEST_F(BatchTest, BatchFilesThatOnlyNameEachOtherAreStopped) {
  host_.batches["C:\\VEXDRAL\\A.BAT"] = {"@ECHO OFF", "B.BAT"};
  host_.batches["C:\\VEXDRAL\\B.BAT"] = {"A.BAT"};
  // A.BAT and B.BAT hand over to each other with no program in between, so without a limit this
  // call would not return. Echo is off from the first line on, which leaves the stop message as
  // the sole log entry.
  const BatchOutcome out = platform::run_batch(host_, "A.BAT");
  EXPECT_EQ(out.end, BatchOutcome::kLooping);
  ASSERT_EQ(host_.log.size(), 1u);
  EXPECT_NE(host_.log[0].find("without running a program"), std::string::npos) << host_.log[0];
}

TEST_F(BatchTest, AProgramBetweenTheHandOversKeepsTheCycleGoingUntilAProgramEndsIt) {
  host_.programs = {"C:\\VEXDRAL\\TOOL.EXE"};
  host_.batches["C:\\VEXDRAL\\A.BAT"] = {"@ECHO OFF", "B.BAT"};
  host_.batches["C:\\VEXDRAL\\B.BAT"] = {"TOOL", "A.BAT", "ECHO never"};
  int runs = 0;
  host_.on_run = [&](const ProgramCall&) {
    ProgramResult r;
    r.status = runs++;
    // The post-increment above makes the status one less than the count: the first run returns 0
    // and the last 3 * kMaxBatchHops - 1. Each round hands over twice, from A.BAT to B.BAT and
    // back, so the total goes far past the limit, and the test passes only if a program run starts
    // the count again.
    r.end_cycle = runs == 3 * platform::kMaxBatchHops;
    return r;
  };
  const BatchOutcome out = platform::run_batch(host_, "A.BAT");
  EXPECT_EQ(out.end, BatchOutcome::kEndedByProgram);
  EXPECT_EQ(runs, 3 * platform::kMaxBatchHops);
  EXPECT_EQ(out.status, 3 * platform::kMaxBatchHops - 1);
  EXPECT_EQ(host_.log.size(), static_cast<size_t>(runs));  // nothing said, nothing more run
}

TEST_F(BatchTest, ABatchFileThatCannotBeReadIsMissing) {
  host_.programs = {"C:\\VEXDRAL\\GONE.BAT"};  // listed, but not readable
  // "GONE" is completed to GONE.BAT, which IsFile() confirms and ReadBatch() then refuses. The
  // batch ends there instead of going on to the next line, unlike after an unknown command.
  EXPECT_EQ(platform::run_batch_lines(host_, {"@ECHO OFF", "GONE", "ECHO never"}).end,
            BatchOutcome::kUnreadable);
  EXPECT_EQ(host_.log, (std::vector<std::string>{"say Batch file missing"}));
  host_.log.clear();
  // The same outcome when the very first file cannot be read, here because it is in neither table.
  EXPECT_EQ(platform::run_batch(host_, "NONE.BAT").end, BatchOutcome::kUnreadable);
}

// --- Output for the text screen. ---

TEST(OutputFilterTest, ControlSequencesGoAndTextStays) {
  struct Case {
    std::string in, out;
  };
  // Two literals need care. "\x1b" is split from "7charsets" because a hex escape takes in all hex
  // digits that follow, and 7 and c are both such digits. The text with "\0" in it carries the s
  // suffix, since a plain literal turned into a string would end at that zero byte.
  const std::vector<Case> cases = {
      {"plain text\n", "plain text\n"},
      {"\x1b[1;31mred\x1b[0m and \x1b[?1049hback\x1b[2d", "red and back"},
      {"\x1b]0;caca for ncurses\x07title gone", "title gone"},
      {"\x1b]2;t\x1b\\string ends", "string ends"},
      {"\x1b(B\x1b)0\x1b=\x1b>\x1b"
       "7charsets",
       "charsets"},
      {"keep\r\n\b\tthese", "keep\r\n\b\tthese"},
      {"bell\x07, nul\0, del\x7f and \x01 go"s, "bell, nul, del and  go"},
      {std::string("high \xe9\xb0 bytes stay"), std::string("high \xe9\xb0 bytes stay")},
  };
  for (const Case& c : cases) {
    // A new filter for each row, because it remembers an unfinished sequence between calls; a
    // shared one could carry the end of one row into the next.
    host::OutputFilter whole;
    EXPECT_EQ(whole.feed(c.in.data(), c.in.size()), c.out) << c.in;
    // The same, byte by byte: a sequence cut between reads is still one.
    host::OutputFilter bytes;
    std::string out;
    for (char ch : c.in) out += bytes.feed(&ch, 1);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

// --- The text screen of launched programs. ---

class TextScreenTest : public ::testing::Test {
 protected:
  // The text screen belongs to the process and not to the fixture, so it is reset before a test
  // and again after it, to keep the written lines out of later tests.
  void SetUp() override { testsupport::FreshMachine(); }
  void TearDown() override { testsupport::FreshMachine(); }
  void Write(const std::string& s) { platform::textscreen_write(s.data(), s.size()); }
  testsupport::TempDir dir_;
};

TEST_F(TextScreenTest, ProgressLinesOverwriteThemselvesAsOnATerminal) {
  ::testing::internal::CaptureStdout();
  // A carriage return goes back to the first column without erasing. The last "Rendered 768"
  // covers just the first 12 characters, so " of 768 pixels" from the longer text remains. The
  // backspace likewise only moves back, and Y then replaces x.
  Write(
      "Rendered 10 of 768\rRendered 768 of 768 pixels\rRendered 768\n"
      "x\bY\n");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "the terminal gets nothing";
  EXPECT_EQ(platform::textscreen_lines(),
            (std::vector<std::string>{"Rendered 768 of 768 pixels", "Y", ""}));
}

TEST_F(TextScreenTest, TheLastLinesAreKeptAndComeBackWhereTheyWere) {
  for (int i = 1; i <= 30; ++i) Write("line " + std::to_string(i) + "   \n");
  Write("prompt");
  const std::string file = dir_.file("textscreen");
  ASSERT_TRUE(host::textscreen_save(file));
  std::string want;
  for (int i = 7; i <= 30; ++i) want += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(testsupport::ReadFile(file), want + "prompt\n");

  const std::vector<std::string> before = platform::textscreen_lines();
  platform::textscreen_clear();
  ASSERT_TRUE(host::textscreen_load(file));
  EXPECT_EQ(platform::textscreen_lines(), before);
  // Saved and loaded again, nothing moves; new text goes on after it.
  ASSERT_TRUE(host::textscreen_save(file));
  ASSERT_TRUE(host::textscreen_load(file));
  Write(">");
  EXPECT_EQ(platform::textscreen_line(25).substr(0, 8), "prompt> ");
  EXPECT_EQ(platform::textscreen_line(1).substr(0, 8), "line 7  ");
}

TEST_F(TextScreenTest, AFileMadeByHandIsCutToTheScreenAndAMissingOneChangesNothing) {
  Write("kept");
  EXPECT_FALSE(host::textscreen_load(dir_.file("none")));
  EXPECT_EQ(platform::textscreen_lines(), std::vector<std::string>{"kept"});
  // The 100 characters are cut at column 80 and the rest is dropped, not wrapped. Controls in a
  // loaded file are not acted on: the escape and the tab each become one blank, so "[1m" stays as
  // text. The last line counts although it has no line end.
  testsupport::WriteFile(dir_.file("hand"), std::string(100, 'x') + "\n\x1b[1mtab\there\nlast");
  ASSERT_TRUE(host::textscreen_load(dir_.file("hand")));
  EXPECT_EQ(platform::textscreen_lines(),
            (std::vector<std::string>{std::string(80, 'x'), " [1mtab here", "last"}));
  EXPECT_FALSE(host::textscreen_save(dir_.file("no/such/dir/file")));
}

// --- Child processes. ---

class ChildTest : public testsupport::HomeDriveTest {
 protected:
  void SetUp() override {
    // Unlike BatchTest, this fixture keeps the base class's preparation, and adds a directory of
    // its own for the programs.
    HomeDriveTest::SetUp();
    ASSERT_EQ(platform::dos_mkdir("C:\\TOOLS"), 0);
    ASSERT_EQ(platform::dos_chdir("C:\\TOOLS"), 0);
  }
  // A program of the host, under a DOS name in C:\TOOLS.
  void Link(const std::string& dos_name, const std::string& program) {
    // The link's target lies outside the drive, and running a program through such a link has to
    // work, although host_argument() leaves an argument that leads out of the drive as it was
    // written.
    fs::create_symlink(host::find_program(program), home_.file("TOOLS/" + dos_name));
  }
  static host::ChildRun Child(std::vector<std::string> args) {
    host::ChildRun run;
    // The program is looked up from args[0] before the vector is moved away; in the other order
    // args[0] would be read from an emptied vector. The list must hold at least the program's
    // name, which is also passed on as the first argument.
    run.program = host::find_program(args[0]);
    run.args = std::move(args);
    return run;
  }
  std::vector<std::string> Screen() { return platform::textscreen_lines(); }
};

TEST_F(ChildTest, OutputGoesToTheTerminalAsItIsAndToTheTextScreenWithoutControls) {
  // The doubled backslashes leave the escapes to the printf program, so the control bytes come
  // from the child's output and not from its arguments.
  host::ChildRun run = Child({"printf", "\\033[1mbold\\033[0m\\r\\nnext\\n"});
  std::vector<std::string> lines;
  run.on_line = [&](const std::string& l) { lines.push_back(l); };
  ::testing::internal::CaptureStdout();
  const host::ChildStatus st = host::run_child(run);
  const std::string terminal = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(st.started) << st.error;
  EXPECT_EQ(st.exit_status, 0);
  EXPECT_EQ(terminal, "\x1b[1mbold\x1b[0m\r\nnext\n");
  // The text screen has a third, empty row because the cursor stands below the last line end;
  // on_line is called for finished lines, so it reports two.
  EXPECT_EQ(Screen(), (std::vector<std::string>{"bold", "next", ""}));
  EXPECT_EQ(lines, (std::vector<std::string>{"bold", "next"}));
}

TEST_F(ChildTest, ErrorOutputTheExitStatusTheDirectoryAndTheEnvironment) {
  ::testing::internal::CaptureStderr();
  const host::ChildStatus ls = host::run_child(Child({"ls", home_.file("no-such-file")}));
  const std::string err = ::testing::internal::GetCapturedStderr();
  // ls ends with status 2 when a file named on its command line cannot be reached, which shows
  // that the child's own status comes back. Its message must arrive both on this process's error
  // output and on the text screen.
  EXPECT_EQ(ls.exit_status, 2);
  EXPECT_NE(err.find("no-such-file"), std::string::npos) << err;
  EXPECT_NE(Screen()[0].find("no-such-file"), std::string::npos) << Screen()[0];

  host::ChildRun pwd = Child({"pwd"});
  pwd.directory = home_.file("TOOLS");
  pwd.environment = {{"VEXDRAL_PROBE", "one two"}};
  std::vector<std::string> lines;
  pwd.on_line = [&](const std::string& l) { lines.push_back(l); };
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(host::run_child(pwd).exit_status, 0);
  host::ChildRun env = Child({"env"});
  env.environment = pwd.environment;
  // Both runs append to the same vector: its first entry is the directory printed by pwd, and what
  // env prints follows.
  env.on_line = pwd.on_line;
  EXPECT_EQ(host::run_child(env).exit_status, 0);
  ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(lines.empty());
  // Both sides are made canonical because pwd may print the directory with its links resolved
  // while home_ names it through one.
  EXPECT_EQ(fs::canonical(lines[0]), fs::canonical(home_.file("TOOLS")));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "VEXDRAL_PROBE=one two"), 1);

  const host::ChildStatus missing = host::run_child(Child({"/no/such/program"}));
  EXPECT_FALSE(missing.started);
  EXPECT_FALSE(missing.error.empty());
}

TEST_F(ChildTest, AHostProgramGetsTheWordsOfItsLineAndTheCurrentDirectory) {
  Link("FORMAT.EXE", "printf");
  Link("WHERE.EXE", "pwd");
  ::testing::internal::CaptureStdout();
  // No shell reads the line: it is split at blanks alone, so the quotes and the semicolon reach
  // printf as ordinary characters in the words 'a, b' and c;d.
  EXPECT_EQ(host::run_host_program("FORMAT.EXE", "<%s|%s>  'a b'   c;d"), 0);
  EXPECT_EQ(host::run_host_program("C:\\TOOLS\\WHERE.EXE", ""), 0);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // printf's format serves all its words; without a line end pwd's line follows.
  EXPECT_EQ(out.rfind("<'a|b'><c;d|>", 0), 0u) << out;
  // "<'a|b'>" is 7 characters and "<c;d|>" is 6, so pwd's line starts at 13; taking 14 off the
  // size also drops its line end.
  EXPECT_EQ(fs::canonical(out.substr(13, out.size() - 14)), fs::canonical(home_.file("TOOLS")));
}

TEST_F(ChildTest, AFileThatIsNoHostProgramIsReported) {
  testsupport::WriteFile(home_.file("TOOLS/OLD.EXE"), "MZ not for this machine");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(host::run_host_program("OLD.EXE", ""), -1);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("OLD.EXE: this program cannot run here"), std::string::npos) << out;
  EXPECT_EQ(Screen()[0], "OLD.EXE: this program cannot run here (no program of this machine).");
}

// Only a word written as a DOS path (a drive and a colon, or a backslash),
// whole or after an option prefix, becomes a host path.
TEST_F(ChildTest, ArgumentsWrittenAsDosPathsReachAHostProgramAsHostPaths) {
  ASSERT_EQ(platform::dos_mkdir("C:\\POV\\SCENES"), 0);
  // Stored in lower case while most words below are in upper case: the name is matched without
  // regard to case, and the result has to carry the spelling the host uses.
  testsupport::WriteFile(home_.file("POV/SCENES/sphere.pov"), "sphere {}");
  testsupport::WriteFile(home_.file("TOOLS/LOCAL.TXT"), "");
  // V and X sit in the current directory as bait, so that "-v", "+V" or "-x" would change if an
  // option letter were mistaken for a file name.
  testsupport::WriteFile(home_.file("TOOLS/V"), "");
  testsupport::WriteFile(home_.file("TOOLS/X"), "");
  // Links in the drive: one to a file inside it, one out of its mount.
  testsupport::TempDir outside;
  testsupport::WriteFile(outside.file("SECRET.TXT"), "");
  fs::create_symlink(home_.file("TOOLS/LOCAL.TXT"), home_.file("TOOLS/IN.TXT"));
  fs::create_symlink(outside.file("SECRET.TXT"), home_.file("TOOLS/OUT.TXT"));
  fs::create_directory_symlink(outside.path(), home_.file("TOOLS/AWAY"));
  const std::string scene = home_.file("POV/SCENES/sphere.pov");
  const std::string local = home_.file("TOOLS/LOCAL.TXT");
  const std::string pov = home_.file("POV");
  struct Case {
    std::string word, want;
  };
  // An option prefix is kept and the path after it replaced: "-iC:LOCAL.TXT" is "-i" and a path
  // relative to the current directory of C:, which is C:\TOOLS. A link inside the drive gives the
  // link's own path, not its target's. "C:\..\POV" climbs above the root and "C:/POV" uses the
  // other slash, so both stay as written.
  const std::vector<Case> cases = {
      {"C:\\POV\\SCENES\\SPHERE.POV", scene},
      {"c:\\pov\\scenes\\sphere.pov", scene},
      {"-iC:\\POV\\SCENES\\SPHERE.POV", "-i" + scene},
      {"+I..\\POV\\SCENES\\SPHERE.POV", "+I" + scene},
      {"/x.\\LOCAL.TXT", "/x" + local},
      {"--file=.\\LOCAL.TXT", "--file=" + local},
      {".\\LOCAL.TXT", local},
      {"C:LOCAL.TXT", local},
      {"-iC:LOCAL.TXT", "-i" + local},
      {"\\POV", pov},
      {"..\\POV\\.", pov},
      {"C:", home_.file("TOOLS")},
      {"-i.\\IN.TXT", "-i" + home_.file("TOOLS/IN.TXT")},
      // Stays as written: a plain word, also when a file of that name is
      // there ("-v" beside a file V); outside the drive, no such file, no
      // path at all.
      {"LOCAL.TXT", "LOCAL.TXT"},
      {"/xLOCAL.TXT", "/xLOCAL.TXT"},
      {"--file=LOCAL.TXT", "--file=LOCAL.TXT"},
      {"-iIN.TXT", "-iIN.TXT"},
      {"V", "V"},
      {"-v", "-v"},
      {"-x", "-x"},
      {"+V", "+V"},
      {"C:\\..\\POV", "C:\\..\\POV"},
      {"OUT.TXT", "OUT.TXT"},
      {"-iC:\\TOOLS\\OUT.TXT", "-iC:\\TOOLS\\OUT.TXT"},
      {"AWAY\\SECRET.TXT", "AWAY\\SECRET.TXT"},
      {"AWAY", "AWAY"},
      {"..\\..\\POV", "..\\..\\POV"},
      {"C:\\POV\\MISSING.POV", "C:\\POV\\MISSING.POV"},
      {"-iMISSING.POV", "-iMISSING.POV"},
      {"Z:\\POV", "Z:\\POV"},
      {"C:/POV", "C:/POV"},
      {"/tmp", "/tmp"},
      {"+W320", "+W320"},
      {"-", "-"},
      {"-1LOCAL.TXT", "-1LOCAL.TXT"},
  };
  for (const Case& c : cases) EXPECT_EQ(host::host_argument(c.word), c.want) << c.word;
  // The conversion must leave the current directory alone, since relative words are resolved
  // against it and the program starts in it.
  EXPECT_EQ(Cwd(), "C:\\TOOLS");
}

TEST_F(ChildTest, AHostProgramThatFailsIsReportedAndItsStatusComesBack) {
  ASSERT_EQ(platform::dos_mkdir("C:\\POV\\SCENES"), 0);
  testsupport::WriteFile(home_.file("POV/SCENES/SPHERE.POV"), "sphere {}");
  const std::string show = home_.file("TOOLS/SHOW.EXE");
  // A script that prints each argument in brackets on a line of its own, so the split into words
  // can be read from the output, and then fails with status 3.
  testsupport::WriteFile(show, "#!/bin/sh\nprintf '[%s]\\n' \"$@\"\nexit 3\n");
  // The execute permission is needed for the script to start at all; a file written plainly does
  // not have it.
  fs::permissions(show, fs::perms::owner_all);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(host::run_host_program("SHOW.EXE", "-iC:\\POV\\SCENES\\SPHERE.POV  -v"), 3);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string args = "[-i" + home_.file("POV/SCENES/SPHERE.POV") + "]\n[-v]\n";
  EXPECT_EQ(out, args + "SHOW.EXE stopped with an error (exit status 3).\n");
  EXPECT_EQ(Screen()[2], "SHOW.EXE stopped with an error (exit status 3).");
}

// A backend with someone at the screen, and a display for windows or not.
class PersonBackend : public testsupport::QuietBackend {
 public:
  // Someone is always at the screen here, so what remains to decide how an editor can be opened is
  // whether windows can be shown and whether standard input is a terminal.
  explicit PersonBackend(bool windows) : windows_(windows) {}
  bool interactive() const override { return true; }
  bool can_show_window() const override { return windows_; }

 private:
  bool windows_;
};

TEST_F(ChildTest, TheEditorOpensTheHostPathOfTheFileInTheTerminal) {
  testsupport::WriteFile(home_.file("TOOLS/scene.pov"), "sphere {}");
  int master = -1, slave = -1;
  // The slave end of a pseudo-terminal counts as a terminal when it serves as standard input, so
  // the test does not depend on how it was started.
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  platform::set_backend(std::make_unique<PersonBackend>(false));
  {
    // The inner block puts standard input and the variables back before the descriptors are closed
    // below.
    testsupport::StdinAs terminal(slave);
    // The value is split into a command and its arguments and the file's host path is added last,
    // so printf writes that path in brackets, in the spelling on disk and not as "SCENE.POV".
    testsupport::EnvAs visual("VISUAL", "printf [%s]");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(host::run_editor("SCENE.POV"), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[" + home_.file("TOOLS/scene.pov") + "]");
    EXPECT_EQ(Screen(), std::vector<std::string>{""}) << "the editor's screen is not captured";

    // VISUAL is tried before EDITOR, so it has to be unset for the second value to be used. Its
    // guard ends before the outer one, which then restores the value from before the test.
    testsupport::EnvAs no_visual("VISUAL", nullptr);
    testsupport::EnvAs editor("EDITOR", "no-such-editor-here --wait");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(host::run_editor("SCENE.POV"), -1);
    ::testing::internal::GetCapturedStdout();
    // The message names the command word without its "--wait", as that word is what was searched
    // for.
    EXPECT_NE(Screen()[0].find("'no-such-editor-here' cannot be found"), std::string::npos)
        << Screen()[0];
  }
  platform::set_backend(nullptr);
  close(master);
  close(slave);
}

TEST_F(ChildTest, WithoutATerminalOrAWindowTheEditorIsNotStarted) {
  // The null device can be opened but is not a terminal, and the backend below has no window to
  // offer, so both ways of opening the editor are closed.
  const int null = open("/dev/null", O_RDONLY);
  ASSERT_GE(null, 0);
  platform::set_backend(std::make_unique<PersonBackend>(false));
  const std::vector<std::string> said = {
      "Edit: no terminal to run the editor 'printf' in; SCENE.POV is not opened.",
      "Edit: set $TERMINAL to a terminal emulator, or $VISUAL to a window editor.", ""};
  {
    testsupport::StdinAs none(null);
    testsupport::EnvAs visual("VISUAL", "printf [%s]");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(host::run_editor("SCENE.POV"), -1);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The whole output is compared: had printf been started, its bracketed text would be in it as
    // well.
    EXPECT_EQ(out, said[0] + "\n" + said[1] + "\n");
  }
  platform::set_backend(nullptr);
  close(null);
  EXPECT_EQ(Screen(), said);
}

}  // namespace
