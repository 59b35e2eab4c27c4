// A local three-node Slurm cluster for the tests and the benchmark.
#include "tests/local_cluster.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

// Runs a throwaway Slurm cluster on one machine, with every file it needs in a fresh directory
// under /tmp. Start writes a munge key and a slurm.conf there, then launches munged, slurmctld and
// three slurmd in that order and polls sinfo until all three nodes are idle. Daemons and client
// tools get SLURM_CONF naming that file, which points them at this cluster and later lets leftover
// job processes be recognised. Stop reverses the work: it cancels jobs, ends the daemons last to
// first, looks for leftovers and deletes the directory. The daemon list and the directory path are
// the state that ties these steps together.
extern char** environ;

namespace testsupport {

namespace {

namespace fs = std::filesystem;

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Walks back from the end counting newlines. The file's own final newline counts as one, so the
// loop runs until it has seen lines + 1 of them; a shorter text is returned whole.
std::string tail(const std::string& path, std::size_t lines) {
  const std::string text = read_all(path);
  std::size_t at = text.size();
  for (std::size_t n = 0; at > 0 && n <= lines; --at) {
    if (text[at - 1] == '\n') ++n;
  }
  return text.substr(at);
}

// A short write counts as failure. The chmod is needed because open applies the umask to the mode
// and ignores the mode altogether when the file already exists.
bool write_all(const std::string& path, const std::string& text, mode_t mode) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok && chmod(path.c_str(), mode) == 0;
}

// A TCP port nobody listens on now.
int free_port() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = -1;
  // The port in the address is still 0, so bind makes the kernel pick a free one and getsockname
  // reads back which. On failure the result stays -1.
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  close(s);
  return port;
}

std::string short_hostname() {
  char name[256] = "";
  // One byte less than the buffer is offered, so the zeroed last byte still ends the string if the
  // name is cut. A name without a dot is kept whole, since find then gives npos.
  gethostname(name, sizeof name - 1);
  std::string s = name;
  return s.substr(0, s.find('.'));
}

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  // The sbin directories are added because daemons are often installed there while an ordinary
  // PATH leaves them out.
  std::stringstream dirs(std::string(path ? path : "") + ":/usr/sbin:/sbin");
  for (std::string d; std::getline(dirs, d, ':');) {
    if (!d.empty() && access((d + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Polls every 50 ms, so 15000 gives 301 probes. ECHILD counts as ended: the child was already
// reaped by an earlier waitpid. This works for our own children, not for the processes that jobs
// start.
bool wait_exit(pid_t pid, int timeout_ms) {
  for (int waited = 0; waited <= timeout_ms; waited += 50) {
    const pid_t r = waitpid(pid, nullptr, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) return true;
    poll(nullptr, 0, 50);
  }
  return false;
}

// The processes (other than this one) whose environment names this cluster's
// configuration: the jobs' steps and what they started.
std::vector<std::pair<pid_t, std::string>> processes_of(const std::string& conf) {
  std::vector<std::pair<pid_t, std::string>> found;
  const std::string needle = "SLURM_CONF=" + conf;
  DIR* d = opendir("/proc");
  if (!d) return found;
  while (dirent* e = readdir(d)) {
    // Entries such as "self" or "meminfo" turn into 0 here and are skipped.
    const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
    if (pid <= 0 || pid == getpid()) continue;
    const std::string base = std::string("/proc/") + e->d_name;
    const std::string env = read_all(base + "/environ");
    std::size_t at = 0;
    bool ours = false;
    // The environment is a run of NUL-terminated entries. Each is compared whole, so a path that
    // merely begins with ours does not match. An environ that cannot be read comes back empty and
    // counts as not ours.
    while (at < env.size() && !ours) {
      const std::size_t end = env.find('\0', at);
      ours = env.compare(at, (end == std::string::npos ? env.size() : end) - at, needle) == 0;
      if (end == std::string::npos) break;
      at = end + 1;
    }
    if (!ours) continue;
    std::string cmd = read_all(base + "/cmdline");
    for (char& c : cmd) {
      if (c == '\0') c = ' ';
    }
    // A zombie of ours is not running.
    const std::string stat = read_all(base + "/stat");
    // The state letter follows the command name, which stands in parentheses and may itself hold
    // spaces or parentheses. Hence the search for the last one: in "42 (a) b) Z 1" it finds the
    // one after b, and two further on is Z.
    const std::size_t paren = stat.rfind(')');
    if (paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z') continue;
    found.push_back({pid, cmd});
  }
  closedir(d);
  return found;
}

// An argument vector and an environment (ours, with SLURM_CONF naming
// `conf`) as exec takes them; the strings live as long as it does.
struct Exec {
  Exec(const std::vector<std::string>& args, const std::string& conf) : args_(args) {
    // Any inherited SLURM_CONF is dropped first, so the child sees exactly one and it is ours; 11
    // is the length of "SLURM_CONF=".
    for (char** e = environ; e && *e; ++e) {
      if (std::strncmp(*e, "SLURM_CONF=", 11) != 0) env_.push_back(*e);
    }
    env_.push_back("SLURM_CONF=" + conf);
    // Pointers are taken once a vector has all its strings, because growing it could move them. A
    // copied Exec would still point into the original's strings, so use it in place.
    for (std::string& a : args_) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env_) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  std::vector<char*> argv, envp;

 private:
  std::vector<std::string> args_, env_;
};

}  // namespace

std::string LocalCluster::NeedsRoot() {
  return geteuid() == 0 ? ""
                        : "needs root: the local Slurm cluster's slurmd starts jobs as their "
                          "users (CI runs as root)";
}

LocalCluster::~LocalCluster() { Stop(); }

// Returns false in every case, so that callers can write "return Fail(...)". The last lines of the
// log go into the message because Stop deletes the log with the directory.
bool LocalCluster::Fail(const std::string& what, const std::string& log) {
  error_ = "the local Slurm cluster cannot start: " + what;
  if (!log.empty()) error_ += "\n--- " + log + ":\n" + tail(log, 12);
  return false;
}

// Returns the child's pid, or -1 if fork failed. A failed mount or exec shows up later, as a child
// that exits with 126 or 127, so callers must watch for an early end.
pid_t LocalCluster::Spawn(const std::string& name, const std::vector<std::string>& args,
                          bool hide) {
  const std::string out = dir_ + "/log/" + name + ".out";
  // Everything that allocates memory is built before the fork; the child then just uses its copy
  // of these strings.
  Exec exec(args, conf_);
  std::vector<const char*> hidden;
  for (const std::string& h : options_.hidden) hidden.push_back(h.c_str());
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The child: its own session, its output in its log, perhaps its own view
  // of the file system; only async-signal-safe calls.
  setsid();
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int null = open("/dev/null", O_RDONLY);
  if (fd >= 0) {
    dup2(fd, 1);
    dup2(fd, 2);
  }
  if (null >= 0) dup2(null, 0);
  if (hide) {
    // The new mount namespace starts with the parent's propagation settings. Making the whole tree
    // private first keeps the tmpfs mounts below from spreading to the host's file system.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      _exit(126);
    for (const char* h : hidden) {
      // An empty tmpfs covers each hidden directory for this daemon and for the processes it
      // starts.
      if (mount("tmpfs", h, "tmpfs", 0, "size=16m") != 0) _exit(126);
    }
  }
  execvpe(exec.argv[0], exec.argv.data(), exec.envp.data());
  _exit(127);
}

// Runs a client command to its end and returns its exit code, or -1 if it could not be spawned or
// was killed by a signal. Output goes through one shared file, overwritten by each call, so calls
// must not overlap.
int LocalCluster::Tool(const std::vector<std::string>& args, std::string* out) const {
  const std::string file = dir_ + "/log/tool.out";
  Exec exec(args, conf_);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must come after the addopen above: stderr is made a copy of the already redirected stdout, so
  // error messages land in the same file.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, exec.argv[0], &actions, nullptr, exec.argv.data(), exec.envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (out) *out = read_all(file);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool LocalCluster::WaitIdle(int timeout_ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string out;
  while (std::chrono::steady_clock::now() < until) {
    // A daemon that has already exited would make the wait pointless, so it is reported at once
    // with its own output.
    for (const auto& [name, pid] : daemons_) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        return Fail(name + " ended at once", dir_ + "/log/" + name + ".out");
      }
    }
    if (Tool({"sinfo", "--noheader", "--Node", "--format=%N %T"}, &out) == 0) {
      int idle = 0;
      std::istringstream in(out);
      // Counts exact matches: "node1 idle", "node2 idle", "node3 down" gives 2 and the wait goes
      // on. A state with a suffix, such as "idle*" for a node that does not respond, does not
      // count either.
      for (std::string node, state; in >> node >> state;) idle += state == "idle";
      if (idle == 3) return true;
    }
    poll(nullptr, 0, 100);
  }
  return Fail("the three nodes are not idle after " + std::to_string(timeout_ms / 1000) +
                  " s (sinfo: " + out + ")",
              dir_ + "/log/slurmctld.log");
}

bool LocalCluster::Start(const Options& options) {
  // Kept because Spawn reads the hidden directories from it. A failure further down leaves started
  // daemons and the directory in place for Stop to clear.
  options_ = options;
  for (const char* program : {"munged", "slurmctld", "slurmd", "sbatch", "squeue", "sinfo"}) {
    if (!on_path(program)) {
      return Fail(std::string(program) +
                  " is not installed (scripts/deps.sh installs munge, slurmctld, slurmd and "
                  "slurm-client)");
    }
  }
  char templ[] = "/tmp/vexdral-slurm-XXXXXX";
  if (!mkdtemp(templ)) return Fail(std::string("no temporary directory: ") + std::strerror(errno));
  dir_ = templ;
  // munged wants its socket's directory open to all for execute.
  chmod(dir_.c_str(), 0755);
  // The node directories match the SlurmdSpoolDir setting below, where slurmd replaces %n with its
  // node name.
  for (const char* sub : {"log", "state", "spool", "spool/node1", "spool/node2", "spool/node3"}) {
    fs::create_directories(dir_ + "/" + sub);
  }
  std::string key(1024, '\0');
  {
    std::ifstream random("/dev/urandom", std::ios::binary);
    random.read(key.data(), static_cast<std::streamsize>(key.size()));
  }
  if (!write_all(dir_ + "/munge.key", key, 0600)) return Fail("cannot write the munge key");
  conf_ = dir_ + "/slurm.conf";
  const int ctld = free_port();
  int ports[3];
  for (int& p : ports) p = free_port();
  const std::string host = short_hostname();
  const std::string cpus = std::to_string(options.cpus_per_node);
  // Paths, ports and the munge socket are the cluster's own, which keeps it apart from a Slurm or
  // munge already on the host. ReturnToService=2 lets a node marked down come back by registering,
  // and KillWait=5 shortens the gap between SIGTERM and SIGKILL for a job at its time limit.
  std::string conf =
      "# A cluster of three nodes on one machine, for VEXDRAL's tests.\n"
      "ClusterName=vexdraltest\n"
      "SlurmctldHost=" + host + "\n"
      "SlurmUser=root\nSlurmdUser=root\n"
      "AuthType=auth/munge\nCredType=cred/munge\n"
      "AuthInfo=socket=" + dir_ + "/munge.sock\n"
      "SlurmctldPort=" + std::to_string(ctld) + "\n"
      "StateSaveLocation=" + dir_ + "/state\n"
      "SlurmdSpoolDir=" + dir_ + "/spool/%n\n"
      "SlurmctldPidFile=" + dir_ + "/slurmctld.pid\n"
      "SlurmdPidFile=" + dir_ + "/slurmd-%n.pid\n"
      "SlurmctldLogFile=" + dir_ + "/log/slurmctld.log\n"
      "SlurmdLogFile=" + dir_ + "/log/slurmd-%n.log\n"
      "ProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\n"
      "SchedulerType=sched/backfill\n"
      "SelectType=select/cons_tres\nSelectTypeParameters=CR_Core\n"
      "AccountingStorageType=accounting_storage/none\n"
      "JobAcctGatherType=jobacct_gather/none\n"
      "JobCompType=jobcomp/filetxt\nJobCompLoc=" + dir_ + "/jobcomp.txt\n"
      "ReturnToService=2\nMpiDefault=none\nKillWait=5\n";
  if (options.schedule_at_once) conf += "SchedulerParameters=batch_sched_delay=0\n";
  for (int n = 0; n < 3; ++n) {
    conf += "NodeName=node" + std::to_string(n + 1) + " NodeHostname=" + host +
            " NodeAddr=127.0.0.1 Port=" + std::to_string(ports[n]) + " CPUs=" + cpus +
            " State=UNKNOWN\n";
  }
  conf += "PartitionName=debug Nodes=node[1-3] Default=YES MaxTime=INFINITE State=UP\n";
  if (!write_all(conf_, conf, 0644)) return Fail("cannot write " + conf_);

  const pid_t munged = Spawn("munged", {"munged", "--foreground", "--key-file=" + dir_ + "/munge.key",
                                        "--socket=" + dir_ + "/munge.sock",
                                        "--pid-file=" + dir_ + "/munged.pid",
                                        "--log-file=" + dir_ + "/log/munged.log",
                                        "--seed-file=" + dir_ + "/munged.seed"},
                             false);
  if (munged < 0) return Fail("munged cannot be started");
  daemons_.push_back({"munged", munged});
  // The Slurm daemons authenticate through this socket, so nothing else starts until it exists.
  // The wait ends after about 5 seconds, or at once if munged exits.
  for (int waited = 0; access((dir_ + "/munge.sock").c_str(), F_OK) != 0; waited += 50) {
    if (waited > 5000 || waitpid(munged, nullptr, WNOHANG) == munged) {
      return Fail("munged does not answer", dir_ + "/log/munged.out");
    }
    poll(nullptr, 0, 50);
  }
  // With -D the daemon stays in the foreground, so the pid from Spawn remains the one to signal
  // and wait for.
  const pid_t slurmctld = Spawn("slurmctld", {"slurmctld", "-D", "-f", conf_}, false);
  if (slurmctld < 0) return Fail("slurmctld cannot be started");
  daemons_.push_back({"slurmctld", slurmctld});
  for (int n = 1; n <= 3; ++n) {
    const std::string node = "node" + std::to_string(n);
    // The nodes share one host name, so -N tells each slurmd which node it is. Only these daemons
    // get the hidden view, as they are the ones that start jobs.
    const pid_t slurmd =
        Spawn("slurmd-" + node, {"slurmd", "-D", "-f", conf_, "-N", node}, !options.hidden.empty());
    if (slurmd < 0) return Fail("slurmd cannot be started");
    daemons_.push_back({"slurmd-" + node, slurmd});
  }
  return WaitIdle(30000);
}

void LocalCluster::StopController() {
  for (auto& [name, pid] : daemons_) {
    if (name != "slurmctld" || pid <= 0) continue;
    kill(pid, SIGTERM);
    if (!wait_exit(pid, 15000)) {
      kill(pid, SIGKILL);
      wait_exit(pid, 5000);
    }
    // The entry stays in the list with pid 0, which tells Stop that the controller is gone: it
    // then skips the cancelling, which needs a controller to talk to.
    pid = 0;
  }
}

bool LocalCluster::Stop() {
  // An empty directory path means nothing was set up or Stop has already run, so an explicit Stop
  // followed by the destructor is fine.
  if (dir_.empty()) return true;
  bool controller = false;
  for (const auto& [name, pid] : daemons_) controller = controller || (name == "slurmctld" && pid > 0);
  if (controller) {
    // What is still queued or running ends first, so no step outlives its node.
    const char* user = std::getenv("USER");
    Tool({"scancel", std::string("--user=") + (user && *user ? user : "root")});
    for (int waited = 0; waited < 30000; waited += 200) {
      std::string out;
      // Blank output means the queue is empty. A failing squeue also ends the wait, since there is
      // then nobody to ask. The pauses add up to 30 seconds at most.
      if (Tool({"squeue", "--noheader", "--format=%T"}, &out) != 0 ||
          out.find_first_not_of(" \n") == std::string::npos) {
        break;
      }
      poll(nullptr, 0, 200);
    }
  }
  // The nodes, the controller, munge: each by its pid.
  for (auto it = daemons_.rbegin(); it != daemons_.rend(); ++it) {
    // Entries ended earlier hold 0, and kill with pid 0 would signal our own process group.
    if (it->second <= 0) continue;
    kill(it->second, SIGTERM);
    if (!wait_exit(it->second, 15000)) {
      kill(it->second, SIGKILL);
      wait_exit(it->second, 5000);
    }
    it->second = 0;
  }
  daemons_.clear();
  bool clean = true;
  // Job processes are not our children, so they are found by scanning rather than waited for. They
  // get 19 pauses of 250 ms, about 4.75 seconds, to go by themselves; those still there at the
  // last round are listed in the error, killed, and make the result false.
  for (int round = 0; round < 20; ++round) {
    const auto left = processes_of(conf_);
    if (left.empty()) break;
    if (round == 19) {
      clean = false;
      error_ = "left running after the cluster stopped:";
      for (const auto& [pid, cmd] : left) {
        // Appended piece by piece: GCC 12 sees a false overlap in " " + ...
        error_ += ' ';
        error_ += std::to_string(pid);
        error_ += " (";
        error_ += cmd;
        error_ += ')';
        kill(pid, SIGKILL);
      }
    }
    poll(nullptr, 0, 250);
  }
  std::error_code ec;
  // The error_code form does not throw on a file system error, which matters because the
  // destructor runs this too.
  fs::remove_all(dir_, ec);
  dir_.clear();
  return clean;
}

}  // namespace testsupport
