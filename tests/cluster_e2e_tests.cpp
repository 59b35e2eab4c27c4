// Rendering on a Slurm cluster, end to end through the headless binary, on a
// local cluster of three nodes (tests/local_cluster.h): a batch as one job
// array, one picture in bands equal to the local render, a failed task, a
// cancelled job, a controller that is down, storage the nodes do not share.
// They need root (slurmd); a cluster that cannot start fails them, plainly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/bands.h"
#include "host/cluster.h"
#include "host/launcher.h"
#include "host/programs.h"
#include "host/render.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "tests/local_cluster.h"
#include "tests/support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

std::string Blank10() {
  std::string s;
  for (int i = 0; i < 10; ++i) s += "  \r\n";
  return s;
}

const char* const kScene =
    "#include \"colors.inc\"\r\n"
    "camera { location <0, 2, -6> look_at <0, 0.5, 0> }\r\n"
    "light_source { <2, 4, -3> White }\r\n"
    "plane { y, 0 pigment { checker White Black scale 0.5 } }\r\n"
    "sphere { <0, 1, 0>, 1 pigment { Red } finish { reflection 0.3 } }\r\n"
    "sphere { <1.5, 0.5, -1>, 0.5 pigment { agate } }\r\n";

// A home past its first use, and the cluster setting in it.
class ClusterHome : public ::testing::Test {
 protected:
  void SetUp() override {
    if (host::find_program("povray").empty()) GTEST_SKIP() << "POV-Ray 3.7 (povray) is not installed";
    WriteFile(tmp_.file("first"),
              "click 320 270\nclick 300 147\ntype C:\\POV\nkey Enter\nclick 230 216\nwait 300\n");
    ASSERT_EQ(Vexdral("first"), 3) << ReadFile(tmp_.file("err"));
    WriteFile(pov_ + "SCENES/EDGY.POV", kScene);
  }
  int Vexdral(const std::string& script) {
    return testsupport::RunQuietly(
        {VEXDRAL_BINARY, "--headless", "--home", home_, "--script", tmp_.file(script)},
        tmp_.file("out"), tmp_.file("err"));
  }
  // Runs these lines as the batch file the cycle starts with (as E.BAT runs
  // the batch runner's lines); the system itself is not started.
  int RunBatch(const std::vector<std::string>& lines) {
    std::string text = "@ECHO OFF\r\nC:\r\ncd\\POV\r\n";
    for (const std::string& l : lines) text += l + "\r\n";
    WriteFile(own_ + "T.BAT", text);
    WriteFile(home_ + "/start", "C:\\VEXDRAL\\T.BAT\n");
    WriteFile(tmp_.file("none"), "wait 100\n");
    return Vexdral("none");
  }
  void Def(const std::string& name, const std::string& scene, const std::string& rest) {
    WriteFile(pov_ + name + ".DEF", " +MV2.0 +IC:\\POV\\SCENES\\" + scene + " " + rest +
                                        " -V -D -C -P -X +Q9  \r\n" + Blank10());
  }
  std::string Said() const { return ReadFile(tmp_.file("out")) + ReadFile(tmp_.file("err")); }
  std::string Screen() const { return ReadFile(home_ + "/textscreen"); }

  testsupport::TempDir tmp_;
  std::string home_ = tmp_.file("home");
  std::string pov_ = home_ + "/drive_c/POV/";
  std::string own_ = home_ + "/drive_c/VEXDRAL/";
};

// The same, with a local cluster of three nodes running, stopped after each
// test: nothing of it may be left running.
class ClusterTest : public ClusterHome {
 protected:
  void SetUp() override {
    const std::string root = testsupport::LocalCluster::NeedsRoot();
    if (!root.empty()) GTEST_SKIP() << root;
    ClusterHome::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(cluster_.Start(Options())) << cluster_.error();
    conf_ = std::make_unique<testsupport::EnvAs>("SLURM_CONF", cluster_.conf().c_str());
    WriteFile(home_ + "/cluster", "engine = slurm\nbands = 3\nsplit_from = 76800\n");
  }
  void TearDown() override {
    conf_.reset();
    EXPECT_TRUE(cluster_.Stop()) << cluster_.error();
  }
  virtual testsupport::LocalCluster::Options Options() { return {}; }
  // The nodes the text screen says each task was done on.
  std::vector<std::string> DoneOn() const {
    std::vector<std::string> nodes;
    const std::string screen = Screen();
    static const std::regex done("done on (node[0-9])");
    for (auto it = std::sregex_iterator(screen.begin(), screen.end(), done);
         it != std::sregex_iterator(); ++it) {
      nodes.push_back((*it)[1]);
    }
    return nodes;
  }
  // The jobs the cluster finished, as its completion log has them: the
  // array job and task of each, with its node.
  std::vector<std::string> Finished() const {
    std::vector<std::string> jobs;
    std::istringstream in(ReadFile(cluster_.dir() + "/jobcomp.txt"));
    static const std::regex fields("NodeList=(\\S+).*ArrayJobId=(\\d+) ArrayTaskId=(\\d+)");
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (std::regex_search(line, m, fields)) jobs.push_back(m[2].str() + "_" + m[3].str() + " " + m[1].str());
    }
    return jobs;
  }
  testsupport::LocalCluster cluster_;
  std::unique_ptr<testsupport::EnvAs> conf_;
};

std::pair<int, int> TargaSize(const std::string& data) {
  if (data.size() < 18) return {-1, -1};
  auto word = [&](int at) {
    return static_cast<unsigned char>(data[at]) | static_cast<unsigned char>(data[at + 1]) << 8;
  };
  return {word(12), word(14)};
}

class OneTaskANode : public ClusterTest {
  testsupport::LocalCluster::Options Options() override {
    testsupport::LocalCluster::Options o;
    o.cpus_per_node = 1;
    return o;
  }
};

TEST_F(OneTaskANode, ABatchOfThreeIsOneJobArrayOnSeveralNodesAndThePicturesAreWhereTheFormsSay) {
  const int sizes[3][2] = {{16, 12}, {24, 18}, {40, 30}};
  std::vector<std::string> lines;
  for (int n = 1; n <= 3; ++n) {
    const std::string name = "BATCH" + std::to_string(n);
    Def(name, "EDGY.POV", "+FT +O" + name + ".TGA +W" + std::to_string(sizes[n - 1][0]) + " +H" +
                              std::to_string(sizes[n - 1][1]) + " -A");
    lines.push_back("POVRAY.EXE " + name + ".DEF");
  }
  ASSERT_EQ(RunBatch(lines), 0) << Said();
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(TargaSize(ReadFile(pov_ + "BATCH" + std::to_string(n) + ".TGA")),
              std::make_pair(sizes[n - 1][0], sizes[n - 1][1]))
        << n << "\n" << Said();
  }
  // The text screen: the job with its three tasks, done on at least two nodes.
  const std::string screen = Screen();
  EXPECT_NE(screen.find(": 3 tasks, 0 pending, 0 running, 3 done, 0 failed"), std::string::npos)
      << screen;
  const std::vector<std::string> nodes = DoneOn();
  EXPECT_EQ(nodes.size(), 3u) << screen;
  EXPECT_GE(std::set<std::string>(nodes.begin(), nodes.end()).size(), 2u) << screen;
  EXPECT_NE(screen.find("3 of 3 pictures in place."), std::string::npos) << screen;
  // Slurm's own log: the probe (one task), then one array of three tasks.
  std::set<std::string> arrays;
  int tasks = 0;
  for (const std::string& job : Finished()) {
    const std::string array = job.substr(0, job.find('_'));
    if (job.find("_1 ") != std::string::npos || job.find("_2 ") != std::string::npos) {
      arrays.insert(array);
      ++tasks;
    }
  }
  EXPECT_EQ(arrays.size(), 1u) << ReadFile(cluster_.dir() + "/jobcomp.txt");
  EXPECT_EQ(tasks, 2);
  // The job's files are gone with it.
  EXPECT_TRUE(fs::is_empty(home_ + "/jobs"));
}

// RUN POV of one 320 x 240 picture, split into three bands; the picture is
// the one `vexdral --render` makes of the same option file here, pixel for
// pixel, with and without anti-aliasing.
TEST_F(ClusterTest, OnePictureInThreeBandsIsTheLocalRenderPixelForPixel) {
  for (const char* aa : {"-A", "+A.3000000"}) {
    Def("BIG", "EDGY.POV", std::string("+FT +OBIG.TGA +W320 +H240 ") + aa);
    WriteFile(own_ + "SL.FL", "BIG.DEF\r\n\r\n\r\n\r\n\r\n");
    WriteFile(tmp_.file("run"), "click 160 428\nwait 2000\n");
    ASSERT_EQ(Vexdral("run"), 3) << Said();
    const std::string screen = Screen();
    EXPECT_NE(screen.find(": 3 tasks, 0 pending, 0 running, 3 done, 0 failed"), std::string::npos)
        << aa << "\n" << screen;
    EXPECT_NE(screen.find("rows 65-160"), std::string::npos) << screen;
    EXPECT_NE(Said().find("is joined from 3 bands."), std::string::npos) << Said();
    fs::rename(pov_ + "BIG.TGA", tmp_.file("cluster.tga"));
    // The same option file as the system saved it, rendered here.
    ASSERT_EQ(testsupport::RunQuietly({VEXDRAL_BINARY, "--render", "C:\\POV\\BIG.DEF", "--home", home_},
                                      tmp_.file("out"), tmp_.file("err")),
              0)
        << Said();
    if (std::string(aa) != "-A") {
      EXPECT_NE(ReadFile(pov_ + "BIG.DEF").find(" +A"), std::string::npos);
    }
    host::PictureRows local, joined;
    std::string error;
    ASSERT_TRUE(host::read_picture_rows(ReadFile(pov_ + "BIG.TGA"), &local, &error)) << error;
    ASSERT_TRUE(host::read_picture_rows(ReadFile(tmp_.file("cluster.tga")), &joined, &error)) << error;
    ASSERT_EQ(local.rows.size(), 240u);
    EXPECT_TRUE(local.rows == joined.rows) << aa;
    // An uncompressed Targa: the very bytes of its pixels.
    EXPECT_EQ(ReadFile(pov_ + "BIG.TGA").substr(18, 320 * 240 * 3),
              ReadFile(tmp_.file("cluster.tga")).substr(18, 320 * 240 * 3))
        << aa;
  }
}

TEST_F(OneTaskANode, AFailedTaskIsToldWithItsOptionFileAndLogAndTheOtherPicturesAreKept) {
  // (And a picture two lines write goes to one task.)
  WriteFile(pov_ + "SCENES/BROKEN.POV", "sphere { <0, 1, 0>, \r\n");
  std::vector<std::string> lines;
  for (int n = 1; n <= 3; ++n) {
    const std::string name = "BATCH" + std::to_string(n);
    Def(name, n == 2 ? "BROKEN.POV" : "EDGY.POV", "+FT +O" + name + ".TGA +W16 +H12 -A");
    lines.push_back("POVRAY.EXE " + name + ".DEF");
  }
  // BATCH3 once more before BATCH2: two renders of one picture would write it
  // at once; the later one goes.
  lines.insert(lines.begin() + 1, "POVRAY.EXE BATCH3.DEF");
  ASSERT_EQ(RunBatch(lines), 0) << Said();
  EXPECT_NE(Said().find("vexdral: BATCH3.DEF is not submitted: BATCH3.DEF, later in the batch, "
                        "writes the same picture " + pov_ + "BATCH3.TGA."),
            std::string::npos)
      << Said();
  EXPECT_EQ(TargaSize(ReadFile(pov_ + "BATCH1.TGA")), std::make_pair(16, 12)) << Said();
  EXPECT_EQ(TargaSize(ReadFile(pov_ + "BATCH3.TGA")), std::make_pair(16, 12)) << Said();
  EXPECT_FALSE(fs::exists(pov_ + "BATCH2.TGA"));
  const std::string said = Said();
  EXPECT_TRUE(std::regex_search(said, std::regex("vexdral: task 1 \\(BATCH2\\.DEF\\) failed on node[1-3]: "
                                                 "vexdral --render ended with status 1\\. The last "
                                                 "lines of its log \\(.*/task-1\\.log\\):")))
      << said;
  EXPECT_NE(said.find("  | Fatal error in parser"), std::string::npos) << said;
  EXPECT_NE(said.find("2 of 3 pictures in place, 1 task failed."), std::string::npos) << said;
  const std::string screen = Screen();
  EXPECT_NE(screen.find("1 BATCH2.DEF  failed on node"), std::string::npos) << screen;
  // The failed task's files are kept.
  EXPECT_FALSE(fs::is_empty(home_ + "/jobs"));
}

// The processes (other than this one) whose command line names a path.
std::vector<std::string> ProcessesNaming(const std::string& path) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string pid = e.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos || std::stoi(pid) == getpid()) continue;
    std::string cmd = ReadFile(e.path().string() + "/cmdline");
    for (char& c : cmd) {
      if (c == '\0') c = ' ';
    }
    if (cmd.find(path) != std::string::npos) found.push_back(pid + " " + cmd);
  }
  return found;
}

// POV-Ray renders of a home's cluster jobs: each task renders in a private
// directory of its job's.
bool TasksRendering(const std::string& home) {
  for (const std::string& p : ProcessesNaming(home + "/jobs/job-")) {
    if (p.find("/render-") != std::string::npos && p.find("/run-") != std::string::npos) return true;
  }
  return false;
}

// Running tasks of the job array of three.
int RunningOfThree(const testsupport::LocalCluster& cluster) {
  std::string out;
  cluster.Tool({"squeue", "--noheader", "--array", "--states=RUNNING", "--format=%A %K"}, &out);
  int running = 0;
  std::istringstream in(out);
  for (std::string job, task; in >> job >> task;) running += task == "2" || task == "1" ? 1 : 0;
  return running;
}

TEST_F(ClusterTest, CancellingARunningJobLeavesNoPictureHalfWrittenAndNoTaskRunning) {
  std::vector<std::string> lines;
  for (int n = 1; n <= 3; ++n) {
    const std::string name = "SLOW" + std::to_string(n);
    Def(name, "EDGY.POV", "+FT +O" + name + ".TGA +W1600 +H1200 +A0.0 +R9 +WT1");
    lines.push_back("POVRAY.EXE " + name + ".DEF");
  }
  std::string text = "@ECHO OFF\r\nC:\r\ncd\\POV\r\n";
  for (const std::string& l : lines) text += l + "\r\n";
  WriteFile(own_ + "T.BAT", text);
  WriteFile(home_ + "/start", "C:\\VEXDRAL\\T.BAT\n");
  WriteFile(tmp_.file("none"), "wait 100\n");

  const std::vector<std::string> args = {VEXDRAL_BINARY, "--headless", "--home", home_, "--script",
                                         tmp_.file("none")};
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, tmp_.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, tmp_.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  // Once the tasks render, VEXDRAL is told to end.
  bool running = false;
  for (int waited = 0; waited < 60000 && !running; waited += 200) {
    running = RunningOfThree(cluster_) >= 2 && TasksRendering(home_);
    if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_TRUE(running) << Said();
  kill(pid, SIGTERM);
  int status = 0;
  pid_t ended = 0;
  for (int waited = 0; waited < 120000 && ended != pid; waited += 100) {
    ended = waitpid(pid, &status, WNOHANG);
    if (ended != pid) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (ended != pid) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "VEXDRAL did not end after the cancel\n" << Said();
  }
  EXPECT_TRUE(WIFEXITED(status)) << "VEXDRAL was ended by its signal instead of cancelling";
  const std::string said = Said();
  EXPECT_TRUE(std::regex_search(said, std::regex("VEXDRAL was told to end \\(SIGTERM\\): Slurm job "
                                                 "[0-9]+ is cancelled\\.")))
      << said;
  EXPECT_NE(said.find("cancelled: 0 of 3 pictures in place"), std::string::npos) << said;
  EXPECT_NE(Screen().find("cancelled"), std::string::npos) << Screen();
  // No task runs, no POV-Ray of this home.
  std::string queue;
  cluster_.Tool({"squeue", "--noheader", "--states=PENDING,RUNNING,COMPLETING,CONFIGURING,SUSPENDED"},
                &queue);
  EXPECT_EQ(queue, "");
  std::vector<std::string> left = ProcessesNaming(home_);
  for (int waited = 0; waited < 10000 && !left.empty(); waited += 200) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    left = ProcessesNaming(home_);
  }
  EXPECT_TRUE(left.empty()) << left.front();
  // No picture at its place, whole or half; nothing half-written beside it.
  for (const auto& e : fs::directory_iterator(pov_)) {
    const std::string name = e.path().filename();
    EXPECT_EQ(name.find(".TGA"), std::string::npos) << name;
    EXPECT_EQ(name.rfind(".vexdral-", 0), std::string::npos) << name;
  }
}

// A window someone looks at: waits take real time, and once the render's
// POV-Ray runs the window is closed, or a key is typed.
class WindowAtHand : public testsupport::QuietBackend {
 public:
  std::function<void()> when_rendering;
  std::string home;
  bool interactive() const override { return true; }
  void wait(uint64_t until) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(until > clock ? until - clock : 1));
    clock = until;
    if (when_rendering && TasksRendering(home)) {
      when_rendering();
      when_rendering = nullptr;
    }
  }
};

// The same run in this process, on the window: closing it cancels the job
// and ends the cycle; a key cancels it where the option files ask for abort
// on a key press (+X), and the cycle goes on.
TEST_F(ClusterTest, ClosingTheWindowOrTheAbortKeyCancelsTheJob) {
  struct Case {
    const char* abort;  // the option files' +X or -X
    std::function<void()> act;
    bool ends_cycle;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"-X", [] { platform::request_quit(); }, true, "the window was closed"},
      {"+X", [] { platform::key_input('x'); }, false, "a key was pressed"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    for (int n = 1; n <= 2; ++n) {
      const std::string name = "SLOW" + std::to_string(n);
      WriteFile(pov_ + name + ".DEF", " +IC:\\POV\\SCENES\\EDGY.POV +FT +O" + name +
                                          ".TGA +W1600 +H1200 +A0.0 +R9 +WT1 -D -P " + c.abort +
                                          "\r\n");
      lines.push_back(name + ".DEF");
    }
    std::string error;
    ASSERT_TRUE(host::open_home_for_render(home_, &error)) << error;
    platform::setdisk(2);
    ASSERT_EQ(platform::dos_chdir("C:\\POV"), 0);
    auto window = std::make_unique<WindowAtHand>();
    window->home = home_;
    window->when_rendering = c.act;
    platform::set_backend(std::move(window));
    host::ClusterContext context;
    context.home = home_;
    context.setting.on = true;
    context.program = VEXDRAL_BINARY;
    ::testing::internal::CaptureStdout();
    const host::ClusterOutcome out = host::cluster_render(lines, context);
    const std::string said = ::testing::internal::GetCapturedStdout();
    platform::set_backend(nullptr);
    EXPECT_EQ(out.status, 2) << c.abort << "\n" << said;
    EXPECT_EQ(out.end_cycle, c.ends_cycle) << c.abort;
    EXPECT_NE(said.find(std::string(c.why) + ": Slurm job " + out.job + " is cancelled."),
              std::string::npos)
        << said;
    std::string queue;
    cluster_.Tool({"squeue", "--noheader", "--states=PENDING,RUNNING,COMPLETING,CONFIGURING"}, &queue);
    EXPECT_EQ(queue, "") << c.abort;
    EXPECT_FALSE(fs::exists(pov_ + "SLOW1.TGA"));
    EXPECT_FALSE(fs::exists(pov_ + "SLOW2.TGA"));
  }
  testsupport::FreshMachine();
}

TEST_F(ClusterTest, WithTheControllerDownItIsSaidAtOnceAndNothingIsSubmitted) {
  cluster_.StopController();
  Def("ONE", "EDGY.POV", "+FT +OONE.TGA +W16 +H12 -A");
  ASSERT_EQ(RunBatch({"POVRAY.EXE ONE.DEF"}), 0) << Said();
  const std::string said = Said();
  EXPECT_NE(said.find("vexdral: the Slurm cluster cannot be reached: Slurmctld(primary) at "),
            std::string::npos)
      << said;
  EXPECT_NE(said.find(" is DOWN"), std::string::npos) << said;
  EXPECT_NE(said.find("vexdral: nothing is submitted (vexdral --no-cluster renders on this machine)."),
            std::string::npos)
      << said;
  EXPECT_FALSE(fs::exists(pov_ + "ONE.TGA"));
  EXPECT_FALSE(fs::exists(home_ + "/jobs") && !fs::is_empty(home_ + "/jobs"));
  EXPECT_EQ(ReadFile(cluster_.dir() + "/jobcomp.txt"), "");
}

// The cycle's host on a window, with the wait at its held text screen
// answered by the test.
class HeldClusterHost : public host::HomeBatchHost {
 public:
  using HomeBatchHost::HomeBatchHost;
  std::vector<std::vector<std::string>> held;  // the text screen at each hold
  platform::TextScreenAnswer HoldTextScreen(const std::string&) override {
    held.push_back(platform::textscreen_lines());
    return platform::TextScreenAnswer::kKey;
  }
};

// In the window, a cluster that cannot be reached is a failed render like
// any other: the text screen stays up with the reason until the user answers.
TEST_F(ClusterTest, InTheWindowACycleThatSubmittedNothingHoldsTheTextScreen) {
  cluster_.StopController();
  Def("ONE", "EDGY.POV", "+FT +OONE.TGA +W16 +H12 -A");
  std::string error;
  ASSERT_TRUE(host::open_home_for_render(home_, &error)) << error;
  platform::setdisk(2);
  ASSERT_EQ(platform::dos_chdir("C:\\POV"), 0);
  platform::set_backend(std::make_unique<WindowAtHand>());
  HeldClusterHost host(home_);
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(host.GathersPovRay());
  platform::ProgramCall call;
  call.kind = platform::ProgramCall::kPovRay;
  call.path = "POVRAY.EXE";
  call.args = "ONE.DEF";
  call.runs = {"ONE.DEF"};
  const platform::ProgramResult r = host.Run(call);
  const std::string said = ::testing::internal::GetCapturedStdout();
  platform::set_backend(nullptr);
  EXPECT_EQ(r.status, 1) << said;
  EXPECT_FALSE(r.end_cycle);
  ASSERT_EQ(host.held.size(), 1u) << said;
  std::string screen;
  for (const std::string& line : host.held[0]) screen += line + "\n";
  EXPECT_NE(screen.find("nothing is submitted"), std::string::npos) << screen;
  testsupport::FreshMachine();
}

// The nodes see an empty directory where this machine has the output drive.
class UnsharedOutputTest : public ClusterTest {
 protected:
  testsupport::LocalCluster::Options Options() override {
    testsupport::LocalCluster::Options o;
    o.hidden = {out_.path()};
    return o;
  }
  testsupport::TempDir out_;
};

TEST_F(UnsharedOutputTest, ADirectoryTheNodesDoNotShareIsNamedAndNothingIsSubmitted) {
  std::ofstream(home_ + "/mounts", std::ios::app) << "F: " << out_.path() << "\n";
  Def("OUT", "EDGY.POV", "+FT +OF:\\OUT.TGA +W16 +H12 -A");
  ASSERT_EQ(RunBatch({"POVRAY.EXE OUT.DEF"}), 0) << Said();
  const std::string said = Said();
  EXPECT_NE(said.find("vexdral: the directory " + fs::canonical(out_.path()).string() +
                      " is not on storage the nodes share: node"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("nothing is submitted"), std::string::npos) << said;
  EXPECT_TRUE(fs::is_empty(out_.path())) << "the probe's files are gone";
  // Only the probe ran.
  EXPECT_EQ(Finished().size(), 1u) << ReadFile(cluster_.dir() + "/jobcomp.txt");
}

// A bad line in the setting: said with its line, and POV-Ray renders here.
TEST_F(ClusterHome, ABadSettingIsSaidWithItsLineAndTheRenderRunsHere) {
  WriteFile(home_ + "/cluster", "engine = slurm\nsplit_from = lots\n");
  Def("HERE", "EDGY.POV", "+FT +OHERE.TGA +W16 +H12 -A");
  testsupport::EnvAs no_cluster("SLURM_CONF", "/nonexistent");
  ASSERT_EQ(RunBatch({"POVRAY.EXE HERE.DEF"}), 0) << Said();
  const std::string said = Said();
  EXPECT_NE(said.find("vexdral: " + home_ + "/cluster, line 2: split_from must be a whole number "
                      "of pixels from 1 to 2147483647, not 'lots'"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("the cluster setting is not used: POV-Ray renders on this machine."),
            std::string::npos);
  EXPECT_EQ(TargaSize(ReadFile(pov_ + "HERE.TGA")), std::make_pair(16, 12)) << said;
  // --no-cluster: the file is not read at all.
  fs::remove(pov_ + "HERE.TGA");
  ASSERT_EQ(testsupport::RunQuietly({VEXDRAL_BINARY, "--headless", "--no-cluster", "--home", home_,
                                     "--script", tmp_.file("none")},
                                    tmp_.file("out"), tmp_.file("err")),
            0);
  EXPECT_EQ(Said().find("cluster"), std::string::npos) << Said();
  EXPECT_EQ(TargaSize(ReadFile(pov_ + "HERE.TGA")), std::make_pair(16, 12));
}

}  // namespace
