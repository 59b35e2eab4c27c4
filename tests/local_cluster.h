// A Slurm cluster of three nodes on this machine, for the tests and the
// benchmark: munged with its own key and socket, slurmctld and three slurmd
// (node1 to node3) with a configuration, ports, state and spool of their own
// in a temporary directory. The daemons run in the foreground as children of
// this process and are stopped by their process ids; the jobs still queued
// are cancelled first, and any process of the cluster still running
// afterwards is named in the error and killed.
//
// It needs root (slurmd starts jobs as their users) and the packages munge,
// slurmctld, slurmd and slurm-client (scripts/deps.sh installs them).
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class LocalCluster {
 public:
  struct Options {
    // Directories the nodes see empty, as storage they do not share: each
    // slurmd runs in a mount namespace of its own with a tmpfs over them.
    std::vector<std::string> hidden;
    int cpus_per_node = 2;
    // Slurm holds batch jobs back for up to 3 s before it schedules them
    // (batch_sched_delay); the tests' cluster does not, unless this is off.
    bool schedule_at_once = true;
  };

  LocalCluster() = default;
  ~LocalCluster();
  LocalCluster(const LocalCluster&) = delete;
  LocalCluster& operator=(const LocalCluster&) = delete;

  // Starts the daemons and waits until the three nodes are idle. false with
  // a plain reason in error() (what failed, and the end of its log).
  bool Start(const Options& options);
  bool Start() { return Start(Options{}); }
  // Cancels what is queued, stops every daemon by its pid and removes the
  // directory. false when something of the cluster was still running after
  // it (named in error(), and killed).
  bool Stop();
  // Stops the controller alone (by its pid): the cluster cannot be reached.
  void StopController();

  const std::string& conf() const { return conf_; }  // for SLURM_CONF
  const std::string& dir() const { return dir_; }
  const std::string& error() const { return error_; }

  // Runs a client tool of this cluster; its status, its output in *out.
  int Tool(const std::vector<std::string>& args, std::string* out = nullptr) const;

  // Why the tests that need it cannot run here ("" when they can): not root.
  static std::string NeedsRoot();

 private:
  pid_t Spawn(const std::string& name, const std::vector<std::string>& args, bool hide);
  bool Fail(const std::string& what, const std::string& log = "");
  bool WaitIdle(int timeout_ms);

  Options options_;
  std::string dir_;
  std::string conf_;
  std::string error_;
  std::vector<std::pair<std::string, pid_t>> daemons_;  // in the order started
};

}  // namespace testsupport
