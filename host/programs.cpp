// Child processes and their output.
#include "host/programs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/wholefile.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/mousedrv.h"

extern char** environ;

namespace host {

using namespace platform;

namespace {

constexpr unsigned char kEsc = 0x1b;
constexpr unsigned char kBel = 0x07;
constexpr int kPollMs = 15;                 // how often the backend is pumped
constexpr std::size_t kLongestLine = 4096;  // of a line handed to on_line

bool is_executable_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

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

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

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
};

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
  if (run.on_line) {
    for (char c : text) {
      if (c == '\n') {
        if (!s.line.empty() && s.line.back() == '\r') s.line.pop_back();
        run.on_line(s.line);
        s.line.clear();
      } else if (s.line.size() < kLongestLine) {
        s.line.push_back(c);
      }
    }
  }
}

// Output as it comes; once a key has ended the program on account of
// key_ends_after, whole lines that hold quiet_after_key are left out.
void take(Stream& s, const ChildRun& run, Watch& watch, const char* data, std::size_t n) {
  if (!run.key_ends_after.empty() && !watch.armed) {
    watch.tail.append(data, n);
    if (watch.tail.find(run.key_ends_after) != std::string::npos) watch.armed = true;
    const std::size_t keep = run.key_ends_after.size();
    if (watch.tail.size() > keep) watch.tail.erase(0, watch.tail.size() - keep);
  }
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

// Starts a child: fork, then in the child the set-up (default signals,
// nothing blocked, the output pipes, the directory), the death signal, the
// step of its own (a sandbox) and exec. Returns 0 or the errno value of what
// failed in the child.
int spawn_child(pid_t* pid, const ChildRun& run, char* const argv[], char* const envp[],
                const int write_ends[2]) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  const char* const directory = run.directory.empty() ? nullptr : run.directory.c_str();
  const char* const program = run.program.c_str();
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    const int e = errno;
    close(report[0]);
    close(report[1]);
    return e;
  }
  if (child == 0) {
    // Only async-signal-safe calls from here on.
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
    for (int k = 0; k < 2 && e == 0; ++k) {
      if (write_ends[k] >= 0 && dup2(write_ends[k], k == 0 ? STDOUT_FILENO : STDERR_FILENO) < 0)
        e = errno;
    }
    if (e == 0 && directory && chdir(directory) != 0) e = errno;
    if (e == 0 && run.before_exec) e = run.before_exec(run.before_exec_context);
    if (e == 0) {
      execve(program, argv, envp);
      e = errno;
    }
    while (write(report[1], &e, sizeof e) < 0 && errno == EINTR) {
    }
    _exit(127);
  }
  close(report[1]);
  int e = 0;
  ssize_t n;
  while ((n = read(report[0], &e, sizeof e)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof e)) {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return e != 0 ? e : ECHILD;
  }
  *pid = child;
  return 0;
}

void record(int wait_status, ChildStatus* st) {
  if (WIFEXITED(wait_status)) st->exit_status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) st->signal = WTERMSIG(wait_status);
}

void nap() { poll(nullptr, 0, kPollMs); }

// Whether a DOS path climbs with ".." above the root of its drive (DOS would
// stop it there, at a place the writer did not mean).
bool climbs_above_root(const std::string& dos) {
  std::size_t at = 0;
  int drive = 0;  // the current one
  if (dos.size() >= 2 && dos[1] == ':') {
    drive = std::toupper(static_cast<unsigned char>(dos[0])) - 'A' + 1;
    at = 2;
  }
  int depth = 0;
  if (at < dos.size() && dos[at] == '\\') {
    ++at;
  } else {
    char cwd[64] = "";
    if (getcurdir(drive, cwd) != 0) return false;  // no drive: nothing to name
    for (std::size_t i = 0; cwd[i] != '\0'; ++i) {
      if (i == 0 || cwd[i] == '\\') ++depth;
    }
  }
  while (at <= dos.size()) {
    std::size_t end = dos.find('\\', at);
    if (end == std::string::npos) end = dos.size();
    const std::string part = dos.substr(at, end - at);
    if (part == "..") {
      if (--depth < 0) return true;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    at = end + 1;
  }
  return false;
}

// A host path with its links resolved; "" when it names nothing.
std::string resolved(const std::string& path) {
  char* real = path.empty() ? nullptr : realpath(path.c_str(), nullptr);
  if (real == nullptr) return "";
  std::string s = real;
  std::free(real);
  return s;
}

// The host path of a DOS path that names an existing file or directory
// without leaving its drive's mount, also through a link (the program may
// write there); "" for anything else. A "/" is the switch character, never
// part of a DOS path here.
std::string existing_host_path(const std::string& dos) {
  if (dos.empty() || dos.find('/') != std::string::npos || climbs_above_root(dos)) return "";
  const std::string host = dos_host_path(dos.c_str());
  const std::string real = resolved(host);
  if (real.empty()) return "";
  const char letter = dos.size() >= 2 && dos[1] == ':' ? dos[0] : static_cast<char>('A' + getdisk());
  const std::string root = resolved(dos_mount_root(letter));
  const bool inside = !root.empty() && (root == "/" || real == root ||
                                        (real.compare(0, root.size(), root) == 0 &&
                                         real.size() > root.size() && real[root.size()] == '/'));
  return inside ? host : "";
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
    kill(pid_, signal);
    ++stage_;
    since_ = now;
  }
  pid_t pid_;
  int stage_ = 0;  // 0 running, 1 interrupted, 2 terminated, 3 killed
  uint64_t since_ = 0;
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

std::vector<std::string> split_words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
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

ChildStatus run_child(const ChildRun& run) {
  ChildStatus st;
  if (run.program.empty() || run.args.empty()) {
    st.error = "no program given";
    return st;
  }
  std::vector<std::string> args = run.args;
  std::vector<std::string> env = child_environment(run.environment);
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);

  Stream streams[2];
  streams[0].pass_to = STDOUT_FILENO;
  streams[1].pass_to = STDERR_FILENO;
  int write_ends[2] = {-1, -1};

  bool ok = true;
  if (run.capture) {
    for (int k = 0; k < 2 && ok; ++k) {
      int fds[2];
      if (pipe2(fds, O_CLOEXEC) != 0) {
        st.error = std::string("cannot make a pipe: ") + std::strerror(errno);
        ok = false;
        break;
      }
      streams[k].fd = fds[0];
      write_ends[k] = fds[1];
      fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    }
  }
  // As system() does: while the child runs, an interrupt from the terminal
  // is for the child (POV-Ray aborts its render) and not for us.
  struct sigaction ignore = {}, old_int = {}, old_quit = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  auto restore_signals = [&] {
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
  };
  pid_t pid = -1;
  if (ok) {
    std::fflush(stdout);
    std::fflush(stderr);
    const int rc = spawn_child(&pid, run, argv.data(), envp.data(), write_ends);
    if (rc != 0) {
      st.error = std::strerror(rc);
      ok = false;
    }
  }
  for (int fd : write_ends) {
    if (fd >= 0) close(fd);
  }
  if (!ok) {
    for (Stream& s : streams) {
      if (s.fd >= 0) close(s.fd);
    }
    restore_signals();
    return st;
  }
  st.started = true;
  // Keys left from before are not for the program; a close while it runs is.
  discard_keys();
  g_close_asked = false;
  take_close_asked();  // a close before the start is not the child's
  Stopper stopper(pid);
  Watch watch;

  bool exited = false;
  int wait_status = 0;
  auto reap = [&](int flags) {
    if (exited) return;
    const pid_t r = waitpid(pid, &wait_status, flags);
    if (r == pid) exited = true;
    if (r < 0 && errno != EINTR) exited = true;  // nothing left to wait for
  };

  // The output as it comes, until both streams are closed, or the child has
  // ended and left nothing more in them (a program it started may still hold
  // them open).
  for (;;) {
    pollfd fds[2];
    nfds_t n = 0;
    for (Stream& s : streams) {
      if (s.fd >= 0) fds[n++] = {s.fd, POLLIN, 0};
    }
    if (n == 0) break;
    const bool was_exited = exited;
    const int ready = poll(fds, n, kPollMs);
    if (ready > 0) {
      for (nfds_t i = 0; i < n; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        for (Stream& s : streams) {
          if (s.fd == fds[i].fd && !drain(s, run, watch)) {
            close(s.fd);
            s.fd = -1;
          }
        }
      }
    }
    pump();
    reap(WNOHANG);
    if (!exited) stopper.turn(run, watch, &st);
    if (was_exited && ready == 0) break;
  }
  for (Stream& s : streams) {
    if (s.fd >= 0) close(s.fd);
    if (!s.held.empty() && s.held.find(run.quiet_after_key) == std::string::npos) {
      pass(s, run, s.held.data(), s.held.size());
    }
    if (run.on_line && !s.line.empty()) run.on_line(s.line);
  }
  while (!exited) {
    reap(WNOHANG);
    if (exited) break;
    pump();
    stopper.turn(run, watch, &st);
    nap();
  }
  restore_signals();
  // A close that came with the child's last output is the child's too.
  if (take_close_asked()) g_close_asked = true;
  // Nothing typed or clicked meanwhile reaches the system afterwards.
  discard_keys();
  mouse_discard_presses();
  record(wait_status, &st);
  return st;
}

bool take_close_request() {
  const bool asked = g_close_asked;
  g_close_asked = false;
  return asked;
}

void say_line(const std::string& text) { cputs_text((text + "\n").c_str()); }

std::string current_host_directory() {
  char cwd[100];
  if (!dos_getcwd(cwd, sizeof cwd)) return "";
  return dos_host_path(cwd);
}

bool is_window_editor(const std::string& program) {
  static const char* const kWindowEditors[] = {
      "gedit",   "gnome-text-editor", "kate",  "kwrite", "mousepad", "xed",    "pluma",
      "leafpad", "l3afpad",           "featherpad", "geany", "gvim", "code", "codium",
      "subl",    "sublime_text",      "xedit", "nedit",  "lite-xl",
  };
  const std::size_t slash = program.rfind('/');
  const std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
  for (const char* editor : kWindowEditors) {
    if (name == editor) return true;
  }
  return false;
}

int run_editor(const std::string& args) {
  const std::vector<std::string> files = split_words(args);
  const std::string shown = files.empty() ? std::string("(no file)") : files[0];
  if (!interactive()) {
    say_line("Edit: nobody is at the screen in this run; " + shown + " is not opened.");
    return -1;
  }
  std::string command;
  for (const char* name : {"VISUAL", "EDITOR"}) {
    const char* value = std::getenv(name);
    if (value && !split_words(value).empty()) {
      command = value;
      break;
    }
  }
  if (command.empty()) command = "editor";
  std::vector<std::string> argv = split_words(command);
  const std::string program = find_program(argv[0]);
  if (program.empty()) {
    say_line("Edit: the editor '" + argv[0] + "' cannot be found (set $VISUAL or $EDITOR).");
    return -1;
  }
  for (const std::string& file : files) {
    const std::string host = dos_host_path(file.c_str());
    if (host.empty()) {
      say_line("Edit: " + file + " cannot be reached.");
      return -1;
    }
    argv.push_back(host);
  }
  ChildRun run;
  run.program = program;
  run.args = argv;
  run.directory = current_host_directory();
  std::string where = "the editor '" + argv[0] + "'";
  if (is_window_editor(program) && can_show_window()) {
    // It opens its own window; what it prints goes to the text screen.
  } else if (isatty(STDIN_FILENO)) {
    run.capture = false;  // it takes over the terminal we were started from
  } else {
    // No terminal: a terminal emulator window runs the editor.
    std::vector<std::string> terminal;
    if (const char* value = std::getenv("TERMINAL")) terminal = split_words(value);
    if (terminal.empty()) terminal = {"x-terminal-emulator"};
    const std::string emulator = can_show_window() ? find_program(terminal[0]) : "";
    if (emulator.empty()) {
      say_line("Edit: no terminal to run " + where + " in; " + shown + " is not opened.");
      say_line("Edit: set $TERMINAL to a terminal emulator, or $VISUAL to a window editor.");
      return -1;
    }
    terminal.push_back("-e");
    terminal.insert(terminal.end(), argv.begin(), argv.end());
    run.program = emulator;
    run.args = terminal;
    where = "the terminal emulator '" + terminal[0] + "'";
  }
  const ChildStatus st = run_child(run);
  if (!st.started) {
    say_line("Edit: " + where + " cannot be started: " + st.error);
    return -1;
  }
  // The editor says nothing of its own end: a failure is told here.
  if (st.signal != 0) {
    say_line("Edit: " + where + " was stopped by signal " + std::to_string(st.signal) + ".");
    return 128 + st.signal;
  }
  if (st.exit_status != 0) {
    say_line("Edit: " + where + " ended with exit status " + std::to_string(st.exit_status) + ".");
  }
  return st.exit_status;
}

namespace {

// Whether a text is written as a DOS path: a drive letter and a colon first,
// or a backslash in it. A plain word ("V", "LOCAL.TXT") is no path, even
// when a file of that name is there.
bool written_as_dos_path(const std::string& text) {
  const bool drive = text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) &&
                     text[1] == ':';
  return drive || text.find('\\') != std::string::npos;
}

// The host path of a text written as a DOS path that names an existing file
// or directory inside its drive's mount; "" for anything else.
std::string host_path_of_written(const std::string& text) {
  return written_as_dos_path(text) ? existing_host_path(text) : "";
}

}  // namespace

std::string host_argument(const std::string& word) {
  std::size_t signs = 0;
  while (signs < word.size() && signs < 2 && std::strchr("-+/", word[signs]) != nullptr) ++signs;
  if (signs == 0) {
    const std::string host = host_path_of_written(word);
    return host.empty() ? word : host;
  }
  // An option: the path may start after its signs, after each of the
  // letters that follow them, or after an "=".
  for (std::size_t at = signs; at < word.size(); ++at) {
    const std::string host = host_path_of_written(word.substr(at));
    if (!host.empty()) return word.substr(0, at) + host;
    const char c = word[at];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '=')) break;
  }
  return word;
}

int run_host_program(const std::string& dos_path, const std::string& args) {
  const std::string host = dos_host_path(dos_path.c_str());
  if (host.empty() || !is_executable_file(host)) {
    say_line(dos_path + ": this program cannot run here (no program of this machine).");
    return -1;
  }
  ChildRun run;
  run.program = host;
  run.args = {host};
  for (const std::string& w : split_words(args)) run.args.push_back(host_argument(w));
  run.directory = current_host_directory();
  const ChildStatus st = run_child(run);
  if (!st.started) {
    say_line(dos_path + ": cannot be started: " + st.error);
    return -1;
  }
  if (st.signal != 0) {
    say_line(dos_path + " was stopped by signal " + std::to_string(st.signal) + ".");
    return 128 + st.signal;
  }
  if (st.exit_status != 0) {
    say_line(dos_path + " stopped with an error (exit status " + std::to_string(st.exit_status) +
             ").");
  }
  return st.exit_status;
}

}  // namespace host
