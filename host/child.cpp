// Child processes and their output.
#include "host/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/wholefile.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/mousedrv.h"

extern char** environ;

namespace host {

using namespace platform;

namespace {

constexpr unsigned char kEsc = 0x1b;
constexpr unsigned char kBel = 0x07;
constexpr int kPollMs = 15;                 // how often the backend is pumped
constexpr std::size_t kLongestLine = 4096;  // of a line handed to on_line

// The environment of a child: ours, with some variables set anew.
std::vector<std::string> child_environment(
    const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& [name, value] : changes) {
      if (entry.compare(0, name.size() + 1, name + "=") == 0) replaced = true;
    }
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [name, value] : changes) env.push_back(name + "=" + value);
  return env;
}

// An argument vector or an environment as exec takes it: the strings it
// points into outlive it.
class ExecVector {
 public:
  explicit ExecVector(std::vector<std::string> strings) : strings_(std::move(strings)) {
    for (std::string& s : strings_) pointers_.push_back(s.data());
    pointers_.push_back(nullptr);
  }
  char* const* get() const { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

// What the output of a child has shown so far that changes what a key does
// (ChildRun::key_ends_after) and what is passed on (quiet_after_key).
struct Watch {
  std::string tail;       // the end of the output so far, to find a text cut in two
  bool armed = false;     // key_ends_after has been seen
  bool key_sent = false;  // a key ended the program on that account
};

// One output stream of a child.
struct Stream {
  int fd = -1;      // our end of the pipe
  int pass_to = 1;  // our own stream it is passed on to
  OutputFilter filter;
  std::string line;  // the filtered line being gathered
  std::string held;  // output held back to its line end (quiet_after_key)

  void close_pipe() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

// Hands each whole line of filtered text to on_line.
void gather_lines(Stream& s, const ChildRun& run, const std::string& text) {
  for (char c : text) {
    if (c != '\n') {
      if (s.line.size() < kLongestLine) s.line.push_back(c);
      continue;
    }
    if (!s.line.empty() && s.line.back() == '\r') s.line.pop_back();
    run.on_line(s.line);
    s.line.clear();
  }
}

// Passes output on: to our own stream as it is, and filtered into the text
// screen (unless it is quiet) and, line by line, to on_line.
void pass(Stream& s, const ChildRun& run, const char* data, std::size_t n) {
  const std::string text = s.filter.feed(data, n);
  if (!run.quiet) {
    std::fflush(stdout);
    std::fflush(stderr);
    // A terminal that is gone takes nothing; the text screen still gets it all.
    common::write_all(s.pass_to, data, n);
    textscreen_write(text.data(), text.size());
  }
  if (run.on_line) gather_lines(s, run, text);
}

// Notes when the output shows key_ends_after, also cut between two reads.
void watch_for_key_text(Watch& watch, const ChildRun& run, const char* data, std::size_t n) {
  if (run.key_ends_after.empty() || watch.armed) return;
  watch.tail.append(data, n);
  if (watch.tail.find(run.key_ends_after) != std::string::npos) watch.armed = true;
  const std::size_t keep = run.key_ends_after.size();
  if (watch.tail.size() > keep) watch.tail.erase(0, watch.tail.size() - keep);
}

// Output as it comes; once a key has ended the program on account of
// key_ends_after, whole lines that hold quiet_after_key are left out.
void take(Stream& s, const ChildRun& run, Watch& watch, const char* data, std::size_t n) {
  watch_for_key_text(watch, run, data, n);
  if (!watch.key_sent || run.quiet_after_key.empty()) {
    pass(s, run, data, n);
    return;
  }
  s.held.append(data, n);
  for (std::size_t end; (end = s.held.find('\n')) != std::string::npos;) {
    const std::string line = s.held.substr(0, end + 1);
    s.held.erase(0, end + 1);
    if (line.find(run.quiet_after_key) == std::string::npos) pass(s, run, line.data(), line.size());
  }
}

// Reads what a stream has now; false once it is closed.
bool drain(Stream& s, const ChildRun& run, Watch& watch) {
  char buf[4096];
  for (;;) {
    const ssize_t n = read(s.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    if (n == 0) return false;
    take(s, run, watch, buf, static_cast<std::size_t>(n));
  }
}

// The child's side of a start, between fork and exec: default signals,
// nothing blocked, the death signal, the output pipes, the directory, the
// step of its own (a sandbox), exec. Only async-signal-safe calls. What
// failed goes back through `report` as an errno value.
[[noreturn]] void become_child(const ChildRun& run, pid_t parent, char* const argv[],
                               char* const envp[], const int write_ends[2], int report) {
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT}) sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // The child ends with us, however we end (a crash, kill -9): no program
  // of the cycle goes on without the system that started it.
  if (run.death_signal != 0) {
    prctl(PR_SET_PDEATHSIG, run.death_signal);
    if (getppid() != parent) _exit(127);  // we are gone already
  }
  int e = 0;
  if (write_ends[0] >= 0 && dup2(write_ends[0], STDOUT_FILENO) < 0) e = errno;
  if (e == 0 && write_ends[1] >= 0 && dup2(write_ends[1], STDERR_FILENO) < 0) e = errno;
  if (e == 0 && !run.directory.empty() && chdir(run.directory.c_str()) != 0) e = errno;
  if (e == 0 && run.before_exec) e = run.before_exec(run.before_exec_context);
  if (e == 0) {
    execve(run.program.c_str(), argv, envp);
    e = errno;
  }
  while (write(report, &e, sizeof e) < 0 && errno == EINTR) {
  }
  _exit(127);
}

// Whether the child got as far as exec: its report pipe closes at exec
// without a word; 0, or the errno value the child sent (the child that sent
// one is reaped here).
int exec_report(int report, pid_t child) {
  int e = 0;
  ssize_t n;
  while ((n = read(report, &e, sizeof e)) < 0 && errno == EINTR) {
  }
  if (n != static_cast<ssize_t>(sizeof e)) return 0;
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return e != 0 ? e : ECHILD;
}

// Starts a child, the one way every child of the platform starts. Returns 0
// (and the child in *pid) or the errno value of what failed.
int spawn_child(pid_t* pid, const ChildRun& run, char* const argv[], char* const envp[],
                const int write_ends[2]) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  const pid_t parent = getpid();
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child == 0) become_child(run, parent, argv, envp, write_ends, report[1]);
  const int fork_error = child < 0 ? errno : 0;
  close(report[1]);
  const int e = fork_error != 0 ? fork_error : exec_report(report[0], child);
  close(report[0]);
  if (e == 0) *pid = child;
  return e;
}

// Real time, also under a backend with a virtual clock: a child runs in it.
uint64_t real_ms() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The window was closed while a child ran.
bool g_close_asked = false;

// Asks a running child to stop, then insists: an interrupt first, a
// termination and a kill after their grace periods.
class Stopper {
 public:
  explicit Stopper(pid_t pid) : pid_(pid) {}
  // Called on every turn while the child runs.
  void turn(const ChildRun& run, Watch& watch, ChildStatus* st) {
    const bool key = discard_keys();
    if (take_close_asked()) g_close_asked = true;
    const bool closed = g_close_asked;
    if (closed) st->closed = true;
    const uint64_t now = real_ms();
    if (stage_ == 0 && (closed || (key && (run.keys_interrupt || watch.armed)))) {
      send(SIGINT, now);
      st->interrupted = true;
      watch.key_sent = !closed && watch.armed;
    } else if (stage_ == 1 && closed && past(now, run.stop_grace_ms)) {
      send(SIGTERM, now);
    } else if (stage_ == 2 && past(now, run.kill_grace_ms)) {
      send(SIGKILL, now);
    }
  }

 private:
  bool past(uint64_t now, int grace_ms) const {
    return now - since_ >= static_cast<uint64_t>(grace_ms < 0 ? 0 : grace_ms);
  }
  void send(int signal, uint64_t now) {
    if (pid_ > 0) kill(pid_, signal);
    ++stage_;
    since_ = now;
  }
  pid_t pid_;
  int stage_ = 0;  // 0 running, 1 interrupted, 2 terminated, 3 killed
  uint64_t since_ = 0;
};

// One run of a child, from its start to its end. It owns what the run holds
// and gives it back however the run is left (also by an exception from
// on_line): our ends of the output pipes, the terminal's interrupt and quit
// signals (ignored meanwhile, as system() does: an interrupt from the
// terminal is for the child, POV-Ray aborts its render, and not for us), and
// the child itself, killed and reaped when the run is left before it ended.
class ChildSession {
 public:
  explicit ChildSession(const ChildRun& run) : run_(run) {
    streams_[0].pass_to = STDOUT_FILENO;
    streams_[1].pass_to = STDERR_FILENO;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int_);
    sigaction(SIGQUIT, &ignore, &old_quit_);
  }
  ~ChildSession() {
    for (Stream& s : streams_) s.close_pipe();
    close_write_ends();
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGQUIT, &old_quit_, nullptr);
  }
  ChildSession(const ChildSession&) = delete;
  ChildSession& operator=(const ChildSession&) = delete;

  // The pipes (when the output is captured) and the child; false with the
  // reason in st->error.
  bool start(ChildStatus* st) {
    if (run_.capture && !make_pipes(st)) return false;
    const ExecVector argv(run_.args);
    const ExecVector envp(child_environment(run_.environment));
    const int rc = spawn_child(&pid_, run_, argv.get(), envp.get(), write_ends_);
    close_write_ends();
    if (rc != 0) {
      st->error = std::strerror(rc);
      pid_ = -1;
      return false;
    }
    st->started = true;
    // Keys left from before are not for the program; a close while it runs is.
    discard_keys();
    g_close_asked = false;
    take_close_asked();  // a close before the start is not the child's
    stopper_ = Stopper(pid_);
    return true;
  }

  // The output as it comes, until both streams are closed, or the child has
  // ended and left nothing more in them (a program it started may still hold
  // them open); then what was held back and the last unfinished lines.
  void follow_output(ChildStatus* st) {
    for (;;) {
      pollfd fds[2];
      const nfds_t n = open_streams(fds);
      if (n == 0) break;
      const bool was_exited = exited_;
      const int ready = poll(fds, n, kPollMs);
      if (ready > 0) read_ready(fds, n);
      turn(st);
      if (was_exited && ready == 0) break;
    }
    for (Stream& s : streams_) finish_stream(s);
  }

  // Waits for the child's end, keeping the window alive and the stopper
  // going meanwhile.
  void wait_for_end(ChildStatus* st) {
    while (!reap(WNOHANG)) {
      pump();
      stopper_.turn(run_, watch_, st);
      poll(nullptr, 0, kPollMs);
    }
    if (WIFEXITED(wait_status_)) st->exit_status = WEXITSTATUS(wait_status_);
    if (WIFSIGNALED(wait_status_)) st->signal = WTERMSIG(wait_status_);
  }

 private:
  bool make_pipes(ChildStatus* st) {
    for (int k = 0; k < 2; ++k) {
      int fds[2];
      if (pipe2(fds, O_CLOEXEC) != 0) {
        st->error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
      }
      streams_[k].fd = fds[0];
      write_ends_[k] = fds[1];
      fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    }
    return true;
  }
  void close_write_ends() {
    for (int& fd : write_ends_) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  }
  nfds_t open_streams(pollfd fds[2]) const {
    nfds_t n = 0;
    for (const Stream& s : streams_) {
      if (s.fd >= 0) fds[n++] = {s.fd, POLLIN, 0};
    }
    return n;
  }
  void read_ready(const pollfd fds[], nfds_t n) {
    for (nfds_t i = 0; i < n; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      for (Stream& s : streams_) {
        if (s.fd == fds[i].fd && !drain(s, run_, watch_)) s.close_pipe();
      }
    }
  }
  void finish_stream(Stream& s) {
    s.close_pipe();
    if (!s.held.empty() && s.held.find(run_.quiet_after_key) == std::string::npos) {
      pass(s, run_, s.held.data(), s.held.size());
    }
    if (run_.on_line && !s.line.empty()) run_.on_line(s.line);
  }
  // One turn of the output loop: the window, the child's end, the stopper.
  void turn(ChildStatus* st) {
    pump();
    if (!reap(WNOHANG)) stopper_.turn(run_, watch_, st);
  }
  // Whether the child has ended (reaped now or before).
  bool reap(int flags) {
    if (exited_) return true;
    const pid_t r = waitpid(pid_, &wait_status_, flags);
    if (r == pid_ || (r < 0 && errno != EINTR)) exited_ = true;  // or nothing left to wait for
    return exited_;
  }

  const ChildRun& run_;
  Stream streams_[2];
  int write_ends_[2] = {-1, -1};
  struct sigaction old_int_ = {}, old_quit_ = {};
  pid_t pid_ = -1;
  bool exited_ = false;
  int wait_status_ = 0;
  Watch watch_;
  Stopper stopper_{-1};
};

}  // namespace

std::string OutputFilter::feed(const char* data, std::size_t length) {
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(data[i]);
    switch (state_) {
      case State::kText:
        if (c == kEsc) {
          state_ = State::kEscape;
        } else if (c == '\n' || c == '\r' || c == '\b' || c == '\t' || (c >= 0x20 && c != 0x7f)) {
          out.push_back(static_cast<char>(c));
        }
        break;
      case State::kEscape:
        if (c == '[') {
          state_ = State::kCsi;
        } else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
          state_ = State::kString;  // runs to BEL or ESC backslash
        } else if (c >= 0x20 && c <= 0x2f) {
          state_ = State::kCharset;  // one more character follows
        } else if (c == kEsc) {
          state_ = State::kEscape;
        } else {
          state_ = State::kText;  // a two-character sequence
        }
        break;
      case State::kCsi:
        // Parameters, intermediates and stray controls are dropped.
        if (c >= 0x40 && c <= 0x7e) {
          state_ = State::kText;
        } else if (c == kEsc) {
          state_ = State::kEscape;
        }
        break;
      case State::kString:
        if (c == kBel) {
          state_ = State::kText;
        } else if (c == kEsc) {
          state_ = State::kStringEscape;
        }
        break;
      case State::kStringEscape:
        state_ = c == '\\' ? State::kText : State::kString;
        break;
      case State::kCharset:
        state_ = State::kText;
        break;
    }
  }
  return out;
}

std::string find_program(const std::string& name) {
  if (name.empty()) return "";
  if (name.find('/') != std::string::npos) return is_executable_file(name) ? name : "";
  const char* path = std::getenv("PATH");
  const std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = dirs.find(':', start);
    std::string dir =
        dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    if (is_executable_file(candidate)) return candidate;
    if (end == std::string::npos) return "";
    start = end + 1;
  }
}

bool is_executable_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

ChildStatus run_child(const ChildRun& run) {
  ChildStatus st;
  if (run.program.empty() || run.args.empty()) {
    st.error = "no program given";
    return st;
  }
  {
    ChildSession session(run);
    if (!session.start(&st)) return st;
    session.follow_output(&st);
    session.wait_for_end(&st);
  }
  // A close that came with the child's last output is the child's too.
  if (take_close_asked()) g_close_asked = true;
  // Nothing typed or clicked meanwhile reaches the system afterwards.
  discard_keys();
  mouse_discard_presses();
  return st;
}

bool take_close_request() {
  const bool asked = g_close_asked;
  g_close_asked = false;
  return asked;
}

}  // namespace host
