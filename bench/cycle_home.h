// A home for benchmarks of whole runs of the `vexdral` command, and POV-Ray
// called directly beside it.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/launcher.h"

extern char** environ;

namespace bench {

inline void Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Our standard output and error go to a file while it lives: POV-Ray's
// reports would bury the benchmark's own.
class Silence {
 public:
  explicit Silence(const std::string& file) : out_(dup(1)), err_(dup(2)) {
    std::fflush(stdout);
    std::fflush(stderr);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
  }
  ~Silence() {
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(out_, 1);
    dup2(err_, 2);
    close(out_);
    close(err_);
  }
  Silence(const Silence&) = delete;
  Silence& operator=(const Silence&) = delete;

 private:
  int out_, err_;
};

// Runs the `vexdral` command; what it printed goes to `output`.
inline int Launch(std::vector<std::string> args, const std::string& output) {
  args.insert(args.begin(), "vexdral");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Silence quiet(output);
  return host::launcher_run(static_cast<int>(args.size()), argv.data());
}

// Runs `vexdral --headless` on a home with a script.
inline int RunScript(const std::string& home, const std::string& script_file) {
  return Launch({"--headless", "--home", home, "--script", script_file}, home + ".out");
}

// How often `text` stands in a file.
inline int Count(const std::string& file, const std::string& text) {
  std::ifstream in(file, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int n = 0;
  for (std::size_t at = 0; (at = all.find(text, at)) != std::string::npos; at += text.size()) ++n;
  return n;
}

// The switches of a tiny render of the sample sphere, 32 x 24, into the
// Targa file `output`.
inline std::vector<std::string> TinyRender(const std::string& scene, const std::string& output) {
  return {"+MV2.0", "+I" + scene, "+FT", "+O" + output, "+W32", "+H24", "-D",
          "-C",     "-P",         "-X",  "+Q9",         "-A",   "-MB"};
}

// An option file of those switches, as the system writes it.
inline std::string OptionFile(const std::vector<std::string>& switches) {
  std::string def;
  for (const std::string& s : switches) def += " " + s;
  def += "  \r\n";
  for (int i = 0; i < 10; ++i) def += "  \r\n";
  return def;
}

// A home past its first use: C:\VEXDRAL and C:\POV confirmed, START.BAT
// written.
inline bool PrepareHome(const std::string& home) {
  const std::string first = home + ".first";
  Write(first, "click 320 270\nclick 300 147\ntype C:\\POV\nkey Enter\nclick 230 216\nwait 300\n");
  if (RunScript(home, first) != 3) return false;
  return std::filesystem::exists(home + "/drive_c/VEXDRAL/START.BAT");
}

// POV-Ray run directly in `dir` with `switches`, its output thrown away, under
// the home's povray.ini; its exit status, -1 when it did not start.
inline int RunPovrayDirectly(const std::string& povray, const std::string& home,
                             const std::string& dir, const std::vector<std::string>& switches) {
  std::vector<std::string> args = {"povray"};
  args.insert(args.end(), switches.begin(), switches.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"POVINI=" + home + "/povray.ini"};
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "POVINI=", 7) != 0) env.push_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, povray.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

}  // namespace bench
