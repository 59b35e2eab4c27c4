// A home for benchmarks of whole runs of the `vexdral` command, and POV-Ray
// called directly beside it.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/launcher.h"
#include "host/programs.h"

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

// Times `renders` runs of POV-Ray called directly in the home's POV-Ray
// directory, render i with the switches `switches(i)`; the seconds they took.
template <typename Switches>
double TimeDirectRenders(benchmark::State& state, const std::string& home, int renders,
                         Switches switches) {
  const std::string povray = host::find_program("povray");
  const std::string pov = home + "/drive_c/POV";
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < renders; ++i) {
      if (RunPovrayDirectly(povray, home, pov, switches(pov, i)) != 0) {
        state.SkipWithError("povray failed");
      }
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  return seconds;
}

// The main of a benchmark on a home in a temporary directory: POV-Ray must
// be there; `prepare` readies the home whose path goes into `*home`; after
// the benchmarks, `report` prints their ratio. The directory goes at the end.
inline int MainWithHome(int argc, char** argv, const char* name, std::string* home,
                        bool (*prepare)(const std::string&), void (*report)()) {
  benchmark::Initialize(&argc, argv);
  if (host::find_program("povray").empty()) {
    std::fprintf(stderr, "%s: POV-Ray 3.7 (povray) is not installed\n", name);
    return 1;
  }
  unsetenv("DISPLAY");  // no render window, whatever the desktop
  char dir[] = "/tmp/vexdral-bench-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  *home = std::string(dir) + "/home";
  if (!prepare(*home)) {
    std::fprintf(stderr, "%s: cannot prepare a home in %s\n", name, dir);
    std::filesystem::remove_all(dir);
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  report();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}

}  // namespace bench
