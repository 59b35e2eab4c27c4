// Starting the windowed system where there is no display to open a window on.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support.h"

extern char** environ;

namespace {

// Runs the vexdral binary with args and an environment without any display;
// gives its exit status and what it printed.
int RunWithoutDisplay(const std::vector<std::string>& args, std::string* output) {
  testsupport::TempDir out;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
        v.rfind("SDL_VIDEODRIVER=", 0) == 0)
      continue;
    env.push_back(v);
  }
  std::vector<char*> envp, argv;
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string bin = VEXDRAL_BINARY;
  std::vector<std::string> all = {bin};
  all.insert(all.end(), args.begin(), args.end());
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  std::string log = out.file("log");
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, bin.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  *output = testsupport::ReadFile(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WindowStart, WithoutADisplayItEndsAsAMissingGraphicsCardWould) {
  testsupport::TempDir home;
  std::string output;
  int status = RunWithoutDisplay({"--home", home.path()}, &output);
  EXPECT_EQ(status, 254);  // grNotDetected (-2) as an exit status
  EXPECT_NE(output.find("BGI error: Graphics hardware not detected"), std::string::npos) << output;
}

}  // namespace
