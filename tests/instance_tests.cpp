// One `vexdral` per home: a second one on the same home says so and ends; the
// home is free again as soon as the first ends, however it ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Starts `vexdral --headless` on a home with an empty script, its standard
// error into a file.
pid_t StartVexdral(const std::string& home, const std::string& script, const std::string& err) {
  std::vector<std::string> args = {VEXDRAL_BINARY, "--headless", "--home", home, "--script", script};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

int Wait(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The exit status, or -2 when it has not ended within `seconds` (it is
// killed then).
int WaitWithin(pid_t pid, int seconds) {
  int status = 0;
  for (int i = 0; i < seconds * 100; ++i) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (r < 0) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -2;
}

bool AppearsWithin(const std::string& path, int seconds) {
  for (int i = 0; i < seconds * 100; ++i) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class InstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A home whose START.BAT runs a program that holds on until told to end:
    // a VEXDRAL that stays running for as long as the test wants.
    home_ = tmp_.file("home");
    fs::create_directories(home_ + "/drive_c/VEXDRAL");
    WriteFile(home_ + "/mounts", "C: drive_c\n");
    WriteFile(home_ + "/drive_c/VEXDRAL/START.BAT", "@ECHO OFF\r\nHOLD\r\n");
    const std::string hold = home_ + "/drive_c/VEXDRAL/HOLD.EXE";
    WriteFile(hold, "#!/bin/sh\ntouch '" + tmp_.file("holding") + "'\nwhile [ ! -e '" +
                        tmp_.file("release") + "' ]; do sleep 0.05; done\n");
    fs::permissions(hold, fs::perms::owner_all);
    WriteFile(tmp_.file("script"), "# nothing to do\n");
  }
  pid_t Start(const std::string& err) { return StartVexdral(home_, tmp_.file("script"), err); }
  testsupport::TempDir tmp_;
  std::string home_;
};

TEST_F(InstanceTest, ASecondVexdralOnTheSameHomeSaysSoAndEnds) {
  const pid_t first = Start(tmp_.file("err1"));
  ASSERT_GT(first, 0);
  ASSERT_TRUE(AppearsWithin(tmp_.file("holding"), 30)) << ReadFile(tmp_.file("err1"));

  const pid_t second = Start(tmp_.file("err2"));
  ASSERT_GT(second, 0);
  EXPECT_EQ(Wait(second), 1);
  EXPECT_EQ(ReadFile(tmp_.file("err2")),
            "vexdral: another VEXDRAL is running on the home " + home_ + "\n");

  WriteFile(tmp_.file("release"), "");
  EXPECT_EQ(Wait(first), 0) << ReadFile(tmp_.file("err1"));

  // The first has ended: the home is free.
  const pid_t third = Start(tmp_.file("err3"));
  EXPECT_EQ(Wait(third), 0) << ReadFile(tmp_.file("err3"));
}

TEST_F(InstanceTest, TheHomeIsFreeAgainWhenTheFirstIsKilled) {
  const pid_t first = Start(tmp_.file("err1"));
  ASSERT_GT(first, 0);
  ASSERT_TRUE(AppearsWithin(tmp_.file("holding"), 30)) << ReadFile(tmp_.file("err1"));
  kill(first, SIGKILL);
  EXPECT_EQ(Wait(first), 128 + SIGKILL);

  WriteFile(tmp_.file("release"), "");  // the orphaned program ends too
  const pid_t second = Start(tmp_.file("err2"));
  EXPECT_EQ(Wait(second), 0) << ReadFile(tmp_.file("err2"));
}

// The lock is the home directory's own: removing (or replacing) a file in the
// home lets no second VEXDRAL in.
TEST_F(InstanceTest, RemovingFilesOfTheHomeLetsNoSecondVexdralIn) {
  const pid_t first = Start(tmp_.file("err1"));
  ASSERT_GT(first, 0);
  ASSERT_TRUE(AppearsWithin(tmp_.file("holding"), 30)) << ReadFile(tmp_.file("err1"));
  std::error_code ec;
  fs::remove(home_ + "/lock", ec);
  WriteFile(home_ + "/lock", "");
  fs::remove(home_ + "/lock", ec);

  const pid_t second = Start(tmp_.file("err2"));
  EXPECT_EQ(WaitWithin(second, 30), 1) << "a second VEXDRAL runs on the home";
  EXPECT_EQ(ReadFile(tmp_.file("err2")),
            "vexdral: another VEXDRAL is running on the home " + home_ + "\n");
  WriteFile(tmp_.file("release"), "");
  EXPECT_EQ(Wait(first), 0) << ReadFile(tmp_.file("err1"));
}

// Two homes whose mount tables give the same drive C: would run their cycles
// on one C:\VEXDRAL\E.BAT: the second is refused, naming the first's home.
TEST_F(InstanceTest, ASecondHomeOnTheSameDriveCIsRefusedNamingTheFirst) {
  const pid_t first = Start(tmp_.file("err1"));
  ASSERT_GT(first, 0);
  ASSERT_TRUE(AppearsWithin(tmp_.file("holding"), 30)) << ReadFile(tmp_.file("err1"));
  const std::string other = tmp_.file("other");
  fs::create_directories(other);
  WriteFile(other + "/mounts", "C: " + home_ + "/drive_c\n");

  const pid_t second = StartVexdral(other, tmp_.file("script"), tmp_.file("err2"));
  EXPECT_EQ(WaitWithin(second, 30), 1) << "a second VEXDRAL runs on the same drive C:";
  EXPECT_EQ(ReadFile(tmp_.file("err2")),
            "vexdral: drive C: (" + home_ + "/drive_c) is in use by another VEXDRAL, running on "
            "the home " + home_ + "; two VEXDRALs on one drive C: would run each other's batch "
            "files\n");
  WriteFile(tmp_.file("release"), "");
  EXPECT_EQ(Wait(first), 0) << ReadFile(tmp_.file("err1"));
  // The first has ended: the second home may use the drive now.
  EXPECT_EQ(Wait(StartVexdral(other, tmp_.file("script"), tmp_.file("err3"))), 0)
      << ReadFile(tmp_.file("err3"));
}

// Whether a process is gone (or only a zombie waiting for its parent).
bool Gone(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
}

bool GoneWithin(pid_t pid, int seconds) {
  for (int i = 0; i < seconds * 100; ++i) {
    if (Gone(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A VEXDRAL killed (kill -9, a crash) while a program of its cycle runs takes
// the program with it: a render of POV-Ray, a user's program. The next start
// finds nothing of them running.
TEST_F(InstanceTest, TheProgramsOfTheCycleEndWhenVexdralIsKilled) {
  // A stand-in for POV-Ray that tells its process and renders for ever.
  const std::string bin = tmp_.file("bin");
  fs::create_directories(bin);
  WriteFile(bin + "/povray", "#!/bin/sh\necho $$ > '" + tmp_.file("povray.pid") + "'\nexec sleep 300\n");
  fs::permissions(bin + "/povray", fs::perms::owner_all);
  WriteFile(home_ + "/drive_c/VEXDRAL/HOLD.EXE",
            "#!/bin/sh\necho $$ > '" + tmp_.file("hold.pid") + "'\nexec sleep 300\n");
  fs::create_directories(home_ + "/drive_c/POV");
  WriteFile(home_ + "/drive_c/POV/RUN.DEF", " +FT +ORUN.TGA  \r\n");
  const std::string path = bin + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  testsupport::EnvAs on_path("PATH", path.c_str());
  struct Case {
    const char* what;
    const char* start_bat;
    const char* pid_file;
  };
  const std::vector<Case> cases = {
      {"POV-Ray", "@ECHO OFF\r\ncd\\POV\r\nPOVRAY.EXE RUN.DEF\r\n", "povray.pid"},
      {"a program", "@ECHO OFF\r\nHOLD\r\n", "hold.pid"},
  };
  for (const Case& c : cases) {
    WriteFile(home_ + "/drive_c/VEXDRAL/START.BAT", c.start_bat);
    fs::remove(tmp_.file(c.pid_file));
    const pid_t vexdral = Start(tmp_.file("err"));
    ASSERT_GT(vexdral, 0);
    ASSERT_TRUE(AppearsWithin(tmp_.file(c.pid_file), 30)) << c.what << ReadFile(tmp_.file("err"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const pid_t child = static_cast<pid_t>(std::stol(ReadFile(tmp_.file(c.pid_file))));
    ASSERT_FALSE(Gone(child)) << c.what;
    kill(vexdral, SIGKILL);
    EXPECT_EQ(Wait(vexdral), 128 + SIGKILL);
    EXPECT_TRUE(GoneWithin(child, 10)) << c.what << " goes on without VEXDRAL";
    if (!Gone(child)) kill(child, SIGKILL);
  }
  // The next start leaves nothing of the killed render in the home.
  WriteFile(home_ + "/drive_c/VEXDRAL/START.BAT", "@ECHO OFF\r\n");
  EXPECT_EQ(Wait(Start(tmp_.file("err"))), 0) << ReadFile(tmp_.file("err"));
  EXPECT_TRUE(!fs::exists(home_ + "/render") || fs::is_empty(home_ + "/render"));
}

// A FIFO (or anything else that is no regular file) in place of a file of the
// home never holds the start: it is said, and the start goes on as without
// the file, or, for the mount table, ends with the reason.
TEST(HomeFiles, AFifoInPlaceOfAHomeFileNeverHoldsTheStart) {
  testsupport::TempDir tmp;
  const std::string home = tmp.file("home");
  WriteFile(tmp.file("first"),
            "click 320 270\nclick 300 147\ntype C:\\POV\nkey Enter\nclick 230 216\nwait 300\n");
  WriteFile(tmp.file("script"), "wait 100\n");
  ASSERT_EQ(Wait(StartVexdral(home, tmp.file("first"), tmp.file("err"))), 3)
      << ReadFile(tmp.file("err"));
  struct Case {
    const char* file;
    int status;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"names", 3, "vexdral: cannot read " + home + "/names: it is not a regular file"},
      {"textscreen", 3, "vexdral: cannot read " + home + "/textscreen: it is not a regular file"},
      {"start", 3, "vexdral: cannot read " + home + "/start: it is not a regular file"},
      {"mounts", 1, "vexdral: cannot read the mount table " + home + "/mounts"},
  };
  for (const Case& c : cases) {
    const std::string path = home + "/" + c.file;
    const std::string kept = tmp.file(c.file);
    std::error_code ec;
    fs::rename(path, kept, ec);
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << c.file;
    const pid_t pid = StartVexdral(home, tmp.file("script"), tmp.file("err"));
    ASSERT_GT(pid, 0);
    int status = -1;
    for (int i = 0; i < 6000 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      status = -1;
    }
    if (status == -1) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "a FIFO as " << c.file << " holds the start";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << c.file;
    EXPECT_NE(ReadFile(tmp.file("err")).find(c.said), std::string::npos)
        << c.file << ": " << ReadFile(tmp.file("err"));
    fs::remove(path);
    fs::rename(kept, path, ec);
  }
}

}  // namespace
