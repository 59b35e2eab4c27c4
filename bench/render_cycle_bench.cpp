// What the batch-file cycle adds to a render: ten tiny renders through the
// whole program ("RUN POV", E.BAT, POV-Ray, START.BAT, the system started
// again, ten times over in one headless run), against the same ten renders by
// calling povray directly. Prints both times and their ratio.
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

#include "platform/dos.h"
#include "host/launcher.h"
#include "host/povray.h"
#include "host/programs.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kRenders = 10;

std::string g_home;
double g_cycle_seconds = 0, g_direct_seconds = 0;

void Write(const std::string& path, const std::string& text) {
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

 private:
  int out_, err_;
};

// Runs the `vexdral` command; what it printed goes to `output`.
int Launch(std::vector<std::string> args, const std::string& output) {
  args.insert(args.begin(), "vexdral");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Silence quiet(output);
  return host::launcher_run(static_cast<int>(args.size()), argv.data());
}

int Count(const std::string& file, const std::string& text) {
  std::ifstream in(file, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int n = 0;
  for (std::size_t at = 0; (at = all.find(text, at)) != std::string::npos; at += text.size()) ++n;
  return n;
}

// A home past its first use, whose last option file renders the sample
// sphere at 32 x 24 into C:\POV\DATA.TGA.
bool PrepareHome(const std::string& home) {
  const std::string first = home + ".first";
  Write(first, "click 320 270\nclick 300 147\ntype C:\\POV\nkey Enter\nclick 230 216\nwait 300\n");
  if (Launch({"--headless", "--home", home, "--script", first}, home + ".out") != 3) return false;
  std::string def =
      " +MV2.0 +IC:\\POV\\SCENES\\SPHERE.POV +FT +ODATA.TGA +W32 +H24 -D -C -P -X +Q9 -A -MB  \r\n";
  for (int i = 0; i < 10; ++i) def += "  \r\n";
  Write(home + "/drive_c/POV/SCENE.DEF", def);
  Write(home + "/drive_c/VEXDRAL/SL.FL", "SCENE.DEF\r\n\r\n\r\n\r\n\r\n");
  return fs::exists(home + "/drive_c/VEXDRAL/START.BAT");
}

void BM_TenRendersThroughTheCycle(benchmark::State& state) {
  // Each start of the system puts the pointer in the middle of the screen;
  // the clicks alternate between two points of "RUN POV" so that each one
  // moves the pointer there.
  std::string script;
  for (int i = 0; i < kRenders; ++i)
    script += i % 2 ? "click 161 429\nwait 1500\n" : "click 160 428\nwait 1500\n";
  const std::string file = g_home + ".renders";
  Write(file, script);
  const std::string picture = g_home + "/drive_c/POV/DATA.TGA";
  for (auto _ : state) {
    fs::remove(picture);
    const auto t0 = std::chrono::steady_clock::now();
    const int status = Launch({"--headless", "--home", g_home, "--script", file}, g_home + ".out");
    g_cycle_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (status != 3 || !fs::exists(picture) ||
        Count(g_home + ".out", "POV-Ray finished") != kRenders) {
      state.SkipWithError("the cycle did not render ten times");
    }
  }
}
BENCHMARK(BM_TenRendersThroughTheCycle)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_TenRendersDirect(benchmark::State& state) {
  const std::string povray = host::find_program("povray");
  const std::string pov = g_home + "/drive_c/POV";
  const std::string ini = g_home + "/povray.ini";
  std::vector<std::string> args = {"povray",
                                   "+MV2.0",
                                   "+I" + pov + "/SCENES/SPHERE.POV",
                                   "+FT",
                                   "+O" + pov + "/direct.tga",
                                   "+W32",
                                   "+H24",
                                   "-D",
                                   "-C",
                                   "-P",
                                   "-X",
                                   "+Q9",
                                   "-A",
                                   "-MB"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"POVINI=" + ini};
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "POVINI=", 7) != 0) env.push_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRenders; ++i) {
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addchdir_np(&actions, pov.c_str());
      pid_t pid = 0;
      int status = -1;
      if (posix_spawn(&pid, povray.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        waitpid(pid, &status, 0);
      }
      posix_spawn_file_actions_destroy(&actions);
      if (status != 0) state.SkipWithError("povray failed");
    }
    g_direct_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
}
BENCHMARK(BM_TenRendersDirect)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (host::find_program("povray").empty()) {
    std::fprintf(stderr, "render_cycle_bench: POV-Ray 3.7 (povray) is not installed\n");
    return 1;
  }
  unsetenv("DISPLAY");  // no render window, whatever the desktop
  char dir[] = "/tmp/vexdral-bench-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  g_home = std::string(dir) + "/home";
  if (!PrepareHome(g_home)) {
    std::fprintf(stderr, "render_cycle_bench: cannot prepare a home in %s\n", dir);
    fs::remove_all(dir);
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_cycle_seconds > 0 && g_direct_seconds > 0) {
    std::printf("%d renders through the cycle: %.3f s; directly: %.3f s; ratio %.3f\n", kRenders,
                g_cycle_seconds, g_direct_seconds, g_cycle_seconds / g_direct_seconds);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
