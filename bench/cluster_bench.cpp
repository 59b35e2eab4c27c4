// What a Slurm cluster gives and costs, on a local cluster of three nodes
// (tests/local_cluster.h; needs root): six single-threaded renders (+WT1)
// through the cluster as one job array against the same six one after
// another here (`vexdral --render`, what each task runs), their ratio beside
// this machine's core count, which bounds it; and the cluster's own cost per
// task of a trivial scene (submission to start, end to picture in place) and
// that of the probe of the shared storage. Prints the figures; judges none.
//
//   sudo build/cluster_bench [--slurm-defaults]
//
// The local cluster schedules a batch job as soon as it comes; with
// --slurm-defaults it keeps Slurm's own delay of up to 3 s (batch_sched_delay),
// which many clusters keep.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/cycle_home.h"
#include "host/cluster.h"
#include "host/home.h"
#include "host/programs.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "tests/local_cluster.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRenders = 6;

double Since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::string OptionFile(const std::string& picture, const std::string& size) {
  return bench::OptionFile({"+MV2.0", "+IC:\\POV\\SCENES\\GLASS.POV", "+FT", "+O" + picture, size,
                            "-D", "-C", "-P", "-X", "+Q9", "+WT1"});
}

// The POVRAY.EXE lines of `count` option files NAME1.DEF ... in C:\POV.
std::vector<std::string> Lines(const std::string& name, int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(name + std::to_string(i) + ".DEF");
  return lines;
}

struct Spread {
  double mean = 0, least = 0, most = 0;
};

Spread SpreadOf(const std::vector<double>& v) {
  Spread s;
  if (v.empty()) return s;
  s.least = *std::min_element(v.begin(), v.end());
  s.most = *std::max_element(v.begin(), v.end());
  for (double x : v) s.mean += x / static_cast<double>(v.size());
  return s;
}

// A cluster run of these lines in C:\POV, its output thrown away.
host::ClusterOutcome OnTheCluster(const std::string& home, const std::vector<std::string>& lines,
                                  const std::string& log) {
  std::string error;
  platform::setdisk(2);
  platform::dos_chdir("C:\\POV");
  host::ClusterContext c;
  c.home = home;
  c.setting.on = true;
  c.program = VEXDRAL_BINARY;
  bench::Silence quiet(log);
  return host::cluster_render(lines, c);
}

}  // namespace

int main(int argc, char** argv) {
  testsupport::LocalCluster::Options options;
  options.schedule_at_once = !(argc > 1 && std::string(argv[1]) == "--slurm-defaults");
  const std::string root = testsupport::LocalCluster::NeedsRoot();
  if (!root.empty()) {
    std::fprintf(stderr, "cluster_bench: %s\n", root.c_str());
    return 1;
  }
  if (host::find_program("povray").empty()) {
    std::fprintf(stderr, "cluster_bench: POV-Ray 3.7 (povray) is not installed\n");
    return 1;
  }
  unsetenv("DISPLAY");
  testsupport::LocalCluster cluster;
  if (!cluster.Start(options)) {
    std::fprintf(stderr, "cluster_bench: %s\n", cluster.error().c_str());
    return 1;
  }
  setenv("SLURM_CONF", cluster.conf().c_str(), 1);
  char dir[] = "/tmp/vexdral-bench-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string home = std::string(dir) + "/home";
  std::string error;
  platform::reset_machine();
  if (!host::prepare_home(home, &error)) {
    std::fprintf(stderr, "cluster_bench: %s\n", error.c_str());
    return 1;
  }
  const std::string pov = home + "/drive_c/POV/";
  for (int i = 1; i <= kRenders; ++i) {
    const std::string n = std::to_string(i);
    bench::Write(pov + "HEAVY" + n + ".DEF", OptionFile("HEAVY" + n + ".TGA", "+W960 +H720 +A0.0 +R3"));
    bench::Write(pov + "TINY" + n + ".DEF", OptionFile("TINY" + n + ".TGA", "+W16 +H12 -A"));
  }
  bench::Write(pov + "PROBE1.DEF", OptionFile("PROBE1.TGA", "+W16 +H12 -A"));

  // Six renders here, one after another.
  auto t0 = Clock::now();
  for (int i = 1; i <= kRenders; ++i) {
    std::vector<std::string> args = {VEXDRAL_BINARY, "--render",
                                     "C:\\POV\\HEAVY" + std::to_string(i) + ".DEF", "--home", home};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    bench::Silence quiet(std::string(dir) + "/local.log");
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    if (status != 0) {
      std::fprintf(stderr, "cluster_bench: the local render %d failed\n", i);
      return 1;
    }
  }
  const double here = Since(t0);

  // The first cluster run of VEXDRAL probes the storage: a trivial task
  // with it, timed on its own.
  t0 = Clock::now();
  host::ClusterOutcome first = OnTheCluster(home, Lines("PROBE", 1), std::string(dir) + "/probe.log");
  const double probe_and_one = Since(t0);
  const double one_task =
      first.times.empty() || first.times[0].placed < 0 ? 0 : (first.times[0].placed - first.times[0].submitted) / 1000.0;

  t0 = Clock::now();
  const host::ClusterOutcome heavy = OnTheCluster(home, Lines("HEAVY", kRenders), std::string(dir) + "/heavy.log");
  const double there = Since(t0);

  const host::ClusterOutcome tiny = OnTheCluster(home, Lines("TINY", kRenders), std::string(dir) + "/tiny.log");
  std::vector<double> to_start, to_place;
  for (const host::TaskTimes& t : tiny.times) {
    if (t.started >= 0) to_start.push_back((t.started - t.submitted) / 1000.0);
    if (t.ended >= 0 && t.placed >= 0) to_place.push_back((t.placed - t.ended) / 1000.0);
  }
  const Spread start = SpreadOf(to_start), place = SpreadOf(to_place);
  std::vector<std::string> nodes = heavy.nodes;
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());

  const unsigned cores = std::thread::hardware_concurrency();
  std::printf("VEXDRAL on a local Slurm cluster: 3 nodes of 2 CPUs on this machine of %u cores%s\n",
              cores, options.schedule_at_once ? "" : " (Slurm's batch_sched_delay kept)");
  if (heavy.status != 0 || tiny.status != 0 || first.status != 0) {
    std::printf("  a cluster run failed (statuses %d %d %d); see %s\n", first.status, heavy.status,
                tiny.status, dir);
  }
  std::printf("six renders, 960 x 720, +A0.0 +R3, +WT1 each:\n");
  std::printf("  %-44s %8.2f s\n", "here, one after another (vexdral --render)", here);
  std::printf("  %-44s %8.2f s   on %zu nodes\n", "on the cluster, one job array of six tasks", there,
              nodes.size());
  std::printf("  %-44s %8.2f x   (cores: %u; the bound)\n", "speed-up", there > 0 ? here / there : 0.0,
              cores);
  std::printf("the cluster's own cost, a trivial scene (16 x 12), six tasks:\n");
  std::printf("  %-44s %8.2f s   (least %.2f, most %.2f)\n", "submission to start, mean", start.mean,
              start.least, start.most);
  std::printf("  %-44s %8.2f s   (least %.2f, most %.2f)\n", "end to picture in place, mean",
              place.mean, place.least, place.most);
  std::printf("  %-44s %8.2f s\n", "one task, submission to picture in place", one_task);
  std::printf("  %-44s %8.2f s\n", "the probe job and that task, the whole run", probe_and_one);

  std::fflush(stdout);
  const bool clean = cluster.Stop();
  if (!clean) std::fprintf(stderr, "cluster_bench: %s\n", cluster.error().c_str());
  std::error_code ec;
  fs::remove_all(dir, ec);
  return clean ? 0 : 1;
}
