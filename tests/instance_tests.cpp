// One `vexdral` per home: a second one on the same home says so and ends; the
// home is free again as soon as the first ends, however it ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

}  // namespace
