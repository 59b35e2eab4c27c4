// Rendering on a Slurm cluster: the reach check, the plan (a task per
// POV-Ray line, or row bands of one large picture), the probe of the shared
// storage, the job array, its watch on the text screen, cancelling, the
// report of failed tasks and the join of bands.
#include "host/cluster.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "common/wholefile.h"
#include "common/wholenumber.h"
#include "host/bands.h"
#include "host/povray.h"
#include "host/programs.h"
#include "host/render.h"
#include "host/slurm.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/dos.h"

namespace host {

using namespace platform;

namespace {

const char* const kSay = "vexdral: ";

int64_t mono_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t real_ms() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A job's own files (a task's status, the probe's list and its answer, a
// mark) hold a few lines; a task's log is read whole for its last lines.
constexpr std::size_t kJobFileLimit = 1u << 20;
constexpr std::size_t kLogLimit = 256u << 20;

// A host path with its links resolved; as it is when it names nothing.
std::string resolved(const std::string& path) {
  const std::string real = common::real_path(path);
  return real.empty() ? path : real;
}

// The "KEY VALUE" lines of a file that a task or the probe left, in order.
std::vector<std::pair<std::string, std::string>> key_values(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::istringstream in(text);
  for (std::string key, value; in >> key;) {
    std::getline(in, value);
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    pairs.emplace_back(key, value);
  }
  return pairs;
}

// What a Slurm tool that failed said, or why it did not run.
std::string tool_said(const ToolAnswer& a) { return a.error.empty() ? a.said() : a.error; }

// The same, or the exit status of `what` when it said nothing.
std::string tool_failure(const ToolAnswer& a, const std::string& what) {
  const std::string said = tool_said(a);
  return said.empty() ? what + " ended with status " + std::to_string(a.status) : said;
}

// --- What asks a running job to stop. ---

volatile sig_atomic_t g_signal = 0;
bool g_closed = false;
void on_signal(int sig) { g_signal = sig; }
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// While a cluster run lasts: closing the window or a SIGTERM or SIGHUP
// cancels the job and ends the cycle; an interrupt (Ctrl-C) or, where the
// option files ask for it (+X), a key cancels the job and the cycle goes on.
class Stopping {
 public:
  explicit Stopping(bool keys) : keys_(keys) {
    g_signal = 0;
    g_closed = false;
    take_close_asked();  // a close before the run is not the job's
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < 3; ++i) sigaction(kStopSignals[i], &sa, &old_[i]);
  }
  ~Stopping() {
    for (int i = 0; i < 3; ++i) sigaction(kStopSignals[i], &old_[i], nullptr);
    discard_keys();
  }
  Stopping(const Stopping&) = delete;
  Stopping& operator=(const Stopping&) = delete;

  bool keys() const { return keys_; }
  // What a tool's run tells, and the keys, the window and the signals now.
  void Look(const ToolAnswer* a = nullptr) {
    if ((a && a->closed) || take_close_asked()) g_closed = true;
    if (a && !a->closed && (a->interrupted || a->status == 128 + SIGINT)) interrupted_ = true;
    if (discard_keys() && keys_) interrupted_ = true;
    if (g_signal == SIGINT) interrupted_ = true;
  }
  bool asked() const { return g_closed || g_signal != 0 || interrupted_; }
  // The cycle ends after the job: the window was closed, or VEXDRAL was
  // told to end.
  bool ends() const { return g_closed || g_signal == SIGTERM || g_signal == SIGHUP; }
  std::string why() const {
    if (g_closed) return "the window was closed";
    if (g_signal == SIGTERM) return "VEXDRAL was told to end (SIGTERM)";
    if (g_signal == SIGHUP) return "VEXDRAL's terminal went away (SIGHUP)";
    if (g_signal == SIGINT) return "an interrupt (Ctrl-C)";
    return "a key was pressed";
  }

 private:
  bool keys_;
  bool interrupted_ = false;
  struct sigaction old_[3] = {};
};

// Waits until the monotonic clock reaches `until`: a window sleeps until an
// event or the deadline and shows the text screen as it changes; without one,
// the process sleeps (a signal wakes it). A stop asked ends the wait early
// unless `through` is set.
void wait_until(int64_t until, Stopping& stop, bool through) {
  for (;;) {
    const int64_t now = mono_ms();
    if (now >= until || (!through && stop.asked())) return;
    const int64_t left = until - now;
    Backend* b = backend();
    if (b && interactive()) {
      b->wait(b->now_ms() + static_cast<uint64_t>(left));  // may end sooner: looked at again
    } else {
      poll(nullptr, 0, static_cast<int>(std::min<int64_t>(left, 60000)));
      pump();
    }
    stop.Look();
  }
}

// How long to the next look at the queue, by how long the job has run: often
// at first, when tasks start and small ones end, then less and less.
int64_t refresh_interval(int64_t running_ms) {
  if (running_ms < 10000) return 500;
  if (running_ms < 60000) return 1000;
  if (running_ms < 600000) return 2000;
  return 5000;
}

// --- The job's tasks on the text screen. ---

std::string state_text(const TaskView& v) {
  switch (v.state) {
    case TaskState::kSubmitted:
      return "submitted";
    case TaskState::kPending:
      return "pending";
    case TaskState::kRunning:
      return v.node.empty() ? "running" : "running on " + v.node;
    case TaskState::kDone:
      return v.node.empty() ? "done" : "done on " + v.node;
    case TaskState::kFailed:
      return v.node.empty() ? "failed" : "failed on " + v.node;
    case TaskState::kCancelled:
      return "cancelled";
  }
  return "";
}

// The job's id and each task's state: written once on the text screen and
// the terminal, then rewritten in place on the text screen at each look,
// while the terminal gets a line for each change.
class StatusBlock {
 public:
  StatusBlock(std::string title, std::vector<std::string> names)
      : title_(std::move(title)), names_(std::move(names)) {}

  void Show(const std::vector<TaskView>& views) {
    const std::vector<std::string> lines = Lines(views);
    if (top_ < 0) {
      for (const std::string& l : lines) say_line(l);
      int col = 0, row = 0;
      textscreen_cursor(&col, &row);
      top_ = row - static_cast<int>(lines.size());
      for (const TaskView& v : views) shown_.push_back(state_text(v));
      return;
    }
    for (std::size_t i = 0; i < lines.size() && top_ >= 0; ++i) {
      uint8_t cells[kTextCols * 2];
      for (int x = 0; x < kTextCols; ++x) {
        cells[2 * x] = x < static_cast<int>(lines[i].size()) ? static_cast<uint8_t>(lines[i][x]) : ' ';
        cells[2 * x + 1] = 0x07;
      }
      const int row = top_ + 1 + static_cast<int>(i);
      if (row >= 1 && row <= kTextRows) puttext(1, row, kTextCols, row, cells);
    }
    for (std::size_t i = 0; i < views.size() && i < shown_.size(); ++i) {
      const std::string now = state_text(views[i]);
      if (now == shown_[i]) continue;
      shown_[i] = now;
      std::printf("%s, task %zu (%s): %s\n", title_.c_str(), i, names_[i].c_str(), now.c_str());
    }
    std::fflush(stdout);
  }

 private:
  std::vector<std::string> Lines(const std::vector<TaskView>& views) const {
    int counts[6] = {};
    for (const TaskView& v : views) ++counts[static_cast<int>(v.state)];
    std::string head = title_ + ": " + std::to_string(views.size()) +
                       (views.size() == 1 ? " task, " : " tasks, ") +
                       std::to_string(counts[0] + counts[1]) + " pending, " +
                       std::to_string(counts[2]) + " running, " + std::to_string(counts[3]) +
                       " done, " + std::to_string(counts[4]) + " failed";
    if (counts[5]) head += ", " + std::to_string(counts[5]) + " cancelled";
    std::vector<std::string> lines = {head.substr(0, kTextCols)};
    // Up to 20 rows of tasks, in as many columns as they need.
    const int n = static_cast<int>(views.size());
    const int columns = std::max(1, (n + 19) / 20);
    const int rows = (n + columns - 1) / columns;
    const int width = kTextCols / columns;
    for (int r = 0; r < rows; ++r) {
      std::string line;
      for (int c = 0; c < columns; ++c) {
        const int i = c * rows + r;
        if (i >= n) break;
        char index[16];
        std::snprintf(index, sizeof index, "%2d ", i);
        std::string cell = std::string(columns > 1 ? "" : "  ") + index + names_[i];
        const std::size_t name_room = columns > 1 ? 0 : 16;
        if (cell.size() < name_room) cell.resize(name_room, ' ');
        cell += ' ';  // apart: GCC 12 sees a false overlap in " " + ...
        cell += state_text(views[i]);
        cell.resize(static_cast<std::size_t>(width - 1), ' ');
        line += cell + " ";
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

  std::string title_;
  std::vector<std::string> names_;
  std::vector<std::string> shown_;
  int top_ = -1;  // the text screen row above the block's first line, 0-based
};

// --- A job's files: its directory in the home. ---

const char* const kTaskScript =
    "#!/bin/sh\n"
    "# A task of a VEXDRAL job: runs the command given to it as arguments\n"
    "# (vexdral and what it is to do). Nothing here comes from an option file.\n"
    "exec \"$@\"\n";

void remove_job_dir(const std::string& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);  // links in it go, never what they lead to
}

// A directory of the home's "jobs" for a new job; "" when none can be made.
std::string make_job_dir(const std::string& home, std::string* error) {
  const std::string jobs = common::join_path(home, "jobs");
  if (mkdir(jobs.c_str(), 0700) != 0 && errno != EEXIST) {
    *error = "cannot make " + jobs + ": " + std::strerror(errno);
    return "";
  }
  std::string templ = common::join_path(jobs, "job-XXXXXX");
  if (!mkdtemp(templ.data())) {
    *error = "cannot make a directory in " + jobs + ": " + std::strerror(errno);
    return "";
  }
  return templ;
}

std::string random_token() {
  unsigned char bytes[8] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    const int64_t t = real_ms() ^ (static_cast<int64_t>(getpid()) << 20);
    std::memcpy(bytes, &t, sizeof bytes);
  }
  std::string s;
  char hex[3];
  for (unsigned char b : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", b);
    s += hex;
  }
  return s;
}

// The last lines of a task's log, as a terminal shows them (what a carriage
// return went back over is gone; control characters left out).
std::vector<std::string> log_tail(const std::string& path, std::size_t count) {
  std::string text;
  common::read_whole_file(path, &text, nullptr, kLogLimit);
  if (text.size() > 65536) text = text.substr(text.size() - 65536);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    const std::size_t cr = line.rfind('\r');
    if (cr != std::string::npos) line = line.substr(cr + 1);
    std::string clean;
    for (char c : line) {
      if (!std::iscntrl(static_cast<unsigned char>(c))) clean.push_back(c);
    }
    if (clean.find_first_not_of(' ') != std::string::npos) lines.push_back(clean);
  }
  if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<long>(count));
  return lines;
}

// The last lines of a log on the text screen and the terminal, each after a bar.
void say_log_tail(const std::string& log) {
  for (const std::string& l : log_tail(log, 6)) say_line("  | " + l);
}

// What a task left in its status file.
struct TaskOutcome {
  bool found = false;
  int status = 0;
  std::string node;
  int64_t started = -1, ended = -1;
};

TaskOutcome read_outcome(const std::string& dir, std::size_t index) {
  TaskOutcome o;
  std::string text;
  const bool found =
      common::read_whole_file(common::join_path(dir, "task-" + std::to_string(index) + ".status"),
                              &text, nullptr, kJobFileLimit);
  bool status = false;
  for (const auto& [key, value] : key_values(text)) {
    long n = 0;
    if (key == "status" && common::whole_number(value, -1000, 1000, &n)) {
      o.status = static_cast<int>(n);
      status = true;
    } else if (key == "node") {
      o.node = value;
    } else if (key == "started") {
      o.started = std::atoll(value.c_str());
    } else if (key == "ended") {
      o.ended = std::atoll(value.c_str());
    }
  }
  o.found = found && status;
  return o;
}

// --- The plan: a task per POV-Ray line, or the bands of one picture. ---

// What the switches POV-Ray 3.7 gets say of the picture.
struct Shape {
  long width = 320, height = 240;  // POV-Ray's own defaults
  char type = 'T';                 // VEXDRAL's settings file's
  bool picture = true;             // -F: none
  long first = 0, end = -1;        // the row window, [first, end)
  bool whole_rows = true;          // the window is in whole rows
};

bool number_after(const std::string& arg, std::size_t at, long* n) {
  return common::whole_number(arg.substr(at), 0, 1L << 30, n);
}

Shape shape_of(const std::vector<std::string>& args) {
  Shape s;
  long sr = -1, er = -1;
  for (const std::string& a : args) {
    if (a.size() < 2) continue;
    std::string key = a.substr(0, 3);
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    long n = 0;
    if (key == "+SR") {
      s.whole_rows = number_after(a, 3, &sr) && sr >= 1;
    } else if (key == "+ER") {
      s.whole_rows = number_after(a, 3, &er) && er >= 1;
    } else if (key == "+WT") {
    } else if (key.compare(0, 2, "+W") == 0 && number_after(a, 2, &n)) {
      s.width = n;
    } else if (key.compare(0, 2, "+H") == 0 && number_after(a, 2, &n)) {
      s.height = n;
    } else if (key.compare(0, 2, "+F") == 0) {
      s.picture = true;
      if (a.size() > 2) s.type = static_cast<char>(std::toupper(static_cast<unsigned char>(a[2])));
    } else if (key == "-F") {
      s.picture = false;
    }
  }
  s.first = sr > 0 ? sr - 1 : 0;
  s.end = er > 0 ? std::min(er, s.height) : s.height;
  return s;
}

struct Plan {
  std::vector<ClusterTask> tasks;
  std::vector<std::string> names;  // each task as the text screen names it
  std::vector<std::string> pictures;  // where each task's picture ends up ("" none)
  bool banded = false;
  std::vector<RowBand> bands;
  std::string joined;  // the band's picture's place
  std::vector<std::string> read_dirs, write_dirs;
  bool keys = false;  // an option file asks for abort on a key press
};

// The name of a POV-Ray line on the text screen: its first option file.
std::string line_name(const std::string& args) {
  for (const std::string& w : split_words(args)) {
    if (w[0] != '+' && w[0] != '-') return w.substr(w.find_last_of("\\:") + 1);
  }
  return "POVRAY.EXE " + args;
}

// The directories the nodes read in and write in, links resolved; POV-Ray's
// own files, which every node has, are not among them.
class PlanDirs {
 public:
  PlanDirs() : pov_own_(resolved(pov_install_dir(find_program("povray")))) {}

  void Read(const std::string& dir) {
    const std::string real = resolved(dir);
    if (!dir.empty() && !common::path_within(real, pov_own_) && common::is_directory(real)) reads_.insert(real);
  }
  // The directory a picture goes to.
  void Write(const std::string& picture) {
    writes_.insert(resolved(common::parent_directory(picture)));
  }
  // A directory the nodes write in is probed for writing, which shows the
  // reading too. (The bands' nodes write only in the home: the join is here.)
  void Into(Plan* plan) {
    for (const std::string& w : writes_) reads_.erase(w);
    plan->read_dirs.assign(reads_.begin(), reads_.end());
    plan->write_dirs.assign(writes_.begin(), writes_.end());
  }

 private:
  std::string pov_own_;
  std::set<std::string> reads_, writes_;
};

// The row bands of a large picture that is the only line of its batch; none
// for a smaller picture, one of a type that cannot be joined from bands
// (said), or a window that is not in whole rows.
std::vector<RowBand> bands_of(const PovTranslation& t, const std::string& name, bool alone,
                              const ClusterSetting& setting) {
  const Shape shape = shape_of(t.args);
  const bool large = alone && !t.picture.empty() && shape.picture &&
                     shape.width * shape.height >= setting.split_from;
  if (!large) return {};
  const std::string refusal = band_join_refusal(shape.type);
  if (!refusal.empty()) {
    say_line(std::string(kSay) + name + ": " + refusal +
             "; the picture is rendered whole on one node.");
    return {};
  }
  if (!shape.whole_rows) return {};
  return split_rows(static_cast<int>(shape.first), static_cast<int>(shape.end), setting.bands);
}

// A task for each band of the picture of `line`, each drawing its band into
// a picture in the job's directory.
void plan_bands(const PovTranslation& t, const std::string& line, const std::string& directory,
                const std::vector<RowBand>& bands, Plan* plan) {
  const std::size_t dot = t.written.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : t.written.substr(dot);
  plan->banded = true;
  plan->bands = bands;
  plan->joined = t.picture;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    // The band's rows in the option file's own form: the first row
    // counted from 0, the last from 1.
    const std::string rows =
        " +SR" + std::to_string(bands[i].first) + " +ER" + std::to_string(bands[i].end);
    plan->tasks.push_back({directory, line + rows, "band-" + std::to_string(i) + extension});
    plan->names.push_back("rows " + std::to_string(bands[i].first + 1) + "-" +
                          std::to_string(bands[i].end));
    plan->pictures.push_back("");
  }
}

// One POV-Ray line of the batch, run in the DOS directory `directory`: a
// task, or the bands of its picture; a line that cannot be a task is said
// and left out. true when it became bands.
bool plan_line(const std::string& line, const std::string& directory, bool alone,
               const ClusterSetting& setting, PlanDirs* dirs, Plan* plan) {
  std::string error;
  const PovTranslation t = pov_line_translation(line, &error);
  if (!error.empty()) {
    say_line(std::string("POVRAY.EXE: ") + error + ": it is not submitted.");
    return false;
  }
  if (line.find_first_of("\t\n") != std::string::npos || directory.empty()) {
    say_line(std::string(kSay) + "the line POVRAY.EXE " + line + " cannot be given to a task.");
    return false;
  }
  plan->keys = plan->keys || t.abort_on_key;
  if (!t.scene.empty()) dirs->Read(common::parent_directory(t.scene));
  for (const std::string& lib : t.libraries) dirs->Read(lib);

  const std::string name = line_name(line);
  const std::vector<RowBand> bands = bands_of(t, name, alone, setting);
  if (bands.size() >= 2) {
    plan_bands(t, line, directory, bands, plan);
    return true;
  }
  plan->tasks.push_back({directory, line, ""});
  plan->names.push_back(name);
  plan->pictures.push_back(t.picture);
  if (!t.picture.empty()) dirs->Write(t.picture);
  return false;
}

// Two lines of a batch that write the same picture would write it at once
// on two nodes: here the later one's picture is the one that stays, so only
// the later one goes.
void drop_same_pictures(Plan* plan) {
  for (std::size_t i = 0; i < plan->tasks.size(); ++i) {
    for (std::size_t j = i + 1; j < plan->tasks.size() && !plan->pictures[i].empty(); ++j) {
      if (plan->pictures[j] != plan->pictures[i]) continue;
      say_line(std::string(kSay) + plan->names[i] + " is not submitted: " + plan->names[j] +
               ", later in the batch, writes the same picture " + plan->pictures[i] + ".");
      plan->tasks.erase(plan->tasks.begin() + static_cast<long>(i));
      plan->names.erase(plan->names.begin() + static_cast<long>(i));
      plan->pictures.erase(plan->pictures.begin() + static_cast<long>(i));
      --i;
      break;
    }
  }
}

bool plan_job(const std::vector<std::string>& lines, const ClusterContext& c, Plan* plan) {
  char cwd[100] = "";
  const std::string directory = dos_getcwd(cwd, sizeof cwd) ? cwd : "";
  const std::string here = current_host_directory();
  PlanDirs dirs;
  if (!here.empty()) dirs.Read(here);
  for (const std::string& line : lines) {
    if (plan_line(line, directory, lines.size() == 1, c.setting, &dirs, plan)) break;
  }
  drop_same_pictures(plan);
  dirs.Into(plan);
  return !plan->tasks.empty();
}

// --- Talking to Slurm. ---

std::string self_program() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "vexdral";
  buf[n] = '\0';
  return buf;
}

// Whether the cluster answers; says why not.
bool reach(Stopping& stop) {
  for (const char* tool : {"sbatch", "squeue", "scancel", "scontrol"}) {
    if (find_program(tool).empty()) {
      say_line(std::string(kSay) + "the Slurm cluster cannot be reached: " + tool +
               " is not installed (no program '" + tool + "' on the PATH).");
      return false;
    }
  }
  const ToolAnswer a = run_tool({"scontrol", "ping"});
  stop.Look(&a);
  if (a.ran && a.status == 0) return true;
  say_line(std::string(kSay) +
           "the Slurm cluster cannot be reached: " + tool_failure(a, "scontrol ping"));
  return false;
}

void say_nothing_submitted() {
  say_line(std::string(kSay) + "nothing is submitted (vexdral --no-cluster renders on this "
                               "machine).");
}

std::vector<std::string> sbatch_command(const ClusterContext& c, const std::string& dir,
                                        std::size_t tasks, const std::string& log,
                                        const std::vector<std::string>& command) {
  std::vector<std::string> args = {"sbatch",
                                   "--parsable",
                                   "--no-requeue",
                                   "--job-name=vexdral",
                                   "--array=0-" + std::to_string(tasks - 1),
                                   "--chdir=" + dir,
                                   "--output=" + log};
  if (!c.setting.partition.empty()) args.push_back("--partition=" + c.setting.partition);
  args.insert(args.end(), c.setting.sbatch_words.begin(), c.setting.sbatch_words.end());
  args.push_back(common::join_path(dir, "task.sh"));
  args.insert(args.end(), command.begin(), command.end());
  return args;
}

// Submits; the job's id, or "" (said).
std::string submit(const std::vector<std::string>& command, Stopping& stop) {
  const ToolAnswer a = run_tool(command);
  stop.Look(&a);
  const std::string job = a.ran && a.status == 0 ? parse_job_id(a.lines) : "";
  if (job.empty()) {
    say_line(std::string(kSay) + "the job cannot be submitted: " + tool_failure(a, "sbatch"));
  }
  return job;
}

// What sacct knows of a job's tasks: asked at most once a look, and only
// when a task has gone from the queue without a word.
class Accounting {
 public:
  explicit Accounting(const std::string& job) : job_(job) {}

  // Task i as sacct knows it; nullptr when it does not.
  const TaskView* Find(std::size_t i) {
    if (!asked_) {
      asked_ = true;
      const ToolAnswer s = run_tool({"sacct", "--noheader", "--parsable2", "--jobs=" + job_,
                                     "--format=JobID,State,NodeList,ExitCode"});
      if (s.ran && s.status == 0) tasks_ = parse_sacct(s.lines, job_);
    }
    const auto it = tasks_.find(static_cast<int>(i));
    return it == tasks_.end() ? nullptr : &it->second;
  }

 private:
  const std::string& job_;
  bool asked_ = false;
  std::map<int, TaskView> tasks_;
};

// A job array watched until none of its tasks may still run.
class Watch {
 public:
  Watch(std::string job, std::size_t tasks, std::string dir, Stopping& stop, StatusBlock* block)
      : job_(std::move(job)), dir_(std::move(dir)), stop_(stop), block_(block),
        views_(tasks), final_at_(tasks, -1), missing_(tasks, 0) {}

  // Returns true when the job was cancelled.
  bool Run() {
    const int64_t start = mono_ms();
    int64_t next = start;
    bool cancelled = false;
    int64_t give_up = 0;
    for (;;) {
      wait_until(next, stop_, cancelled);
      if (!cancelled && stop_.asked()) {
        Cancel();
        cancelled = true;
        give_up = mono_ms() + 180000;
      }
      Refresh(cancelled);
      if (block_) block_->Show(views_);
      if (std::none_of(views_.begin(), views_.end(),
                       [](const TaskView& v) { return task_alive(v.state); })) {
        return cancelled;
      }
      const int64_t now = mono_ms();
      if (cancelled && now > give_up) {
        say_line(std::string(kSay) + "the tasks of Slurm job " + job_ +
                 " do not stop; they are left to Slurm.");
        return true;
      }
      next = now + (cancelled ? 500 : refresh_interval(now - start));
    }
  }

  const std::vector<TaskView>& views() const { return views_; }
  int64_t final_at(std::size_t i) const { return final_at_[i]; }

 private:
  void Cancel() {
    say_line(std::string(kSay) + stop_.why() + ": Slurm job " + job_ + " is cancelled.");
    const ToolAnswer a = run_tool({"scancel", job_});
    if (!a.ran || a.status != 0) {
      say_line(std::string(kSay) + "scancel " + job_ + ": " + tool_said(a));
    }
  }

  // One look at the job: the queue, each task's status file, and what the
  // accounting knows of a task gone from the queue.
  void Refresh(bool cancelled) {
    const ToolAnswer a =
        run_tool({"squeue", "--noheader", "--array", "--states=all", "--jobs=" + job_,
                  "--format=%K|%T|%N|%r"},
                 stop_.keys() && !cancelled);
    if (!cancelled) stop_.Look(&a);
    const std::map<int, TaskView> queue = parse_squeue(a.lines);
    const bool answered = Answered(a);
    Accounting accounting(job_);
    for (std::size_t i = 0; i < views_.size(); ++i) {
      TaskView& v = views_[i];
      if (!task_alive(v.state)) continue;
      const TaskOutcome o = read_outcome(dir_, i);
      const auto q = queue.find(static_cast<int>(i));
      const TaskView* queued = q == queue.end() ? nullptr : &q->second;
      if (o.found) {
        TakeOutcome(o, queued, &v);
      } else if (queued) {
        const std::string node = v.node;
        v = *queued;
        if (v.node.empty()) v.node = node;
      } else if (answered) {
        TakeUnqueued(i, &accounting, &v);
      }
      if (!task_alive(v.state)) final_at_[i] = real_ms();
    }
  }

  // squeue answers, or knows the job no more; any other failure (the
  // controller out of reach for a while) tells nothing about the tasks, and
  // the fifth in a row is said.
  bool Answered(const ToolAnswer& a) {
    const bool answered =
        a.ran && (a.status == 0 || a.said().find("Invalid job id") != std::string::npos);
    if (answered) {
      failures_ = 0;
    } else if (++failures_ == 5) {
      say_line(std::string(kSay) + "squeue cannot tell the state of Slurm job " + job_ + ": " +
               tool_said(a));
    }
    return answered;
  }

  // The task's own word: its render ended so.
  static void TakeOutcome(const TaskOutcome& o, const TaskView* queued, TaskView* v) {
    v->state = o.status == 0 ? TaskState::kDone : TaskState::kFailed;
    v->node = o.node.empty() ? v->node : o.node;
    v->slurm_state.clear();
    v->reason =
        o.status == 0 ? "" : "vexdral --render ended with status " + std::to_string(o.status);
    if (queued && queued->state == TaskState::kCancelled) v->state = TaskState::kCancelled;
  }

  // Gone from the queue without a word: what the accounting knows, or, when
  // it knows no end either, a failure after a few looks.
  void TakeUnqueued(std::size_t i, Accounting* accounting, TaskView* v) {
    const TaskView* accounted = accounting->Find(i);
    if (accounted && !task_alive(accounted->state)) {
      *v = *accounted;
    } else if (v->state != TaskState::kSubmitted && ++missing_[i] >= 3) {
      v->state = TaskState::kFailed;
      v->reason = "Slurm no longer knows the task, and it left no outcome";
    } else if (v->state == TaskState::kSubmitted && ++missing_[i] >= 20) {
      v->state = TaskState::kFailed;
      v->reason = "Slurm never showed the task";
    }
  }

  std::string job_;
  std::string dir_;
  Stopping& stop_;
  StatusBlock* block_;
  std::vector<TaskView> views_;
  std::vector<int64_t> final_at_;
  std::vector<int> missing_;
  int failures_ = 0;  // looks in a row at which squeue did not answer
};

// Why a task failed, in words.
std::string failure_text(const TaskView& v) {
  const std::string& s = v.slurm_state;
  if (s == "TIMEOUT") return "it ran out of time (TIMEOUT)";
  if (s == "NODE_FAIL") return "its node was lost (NODE_FAIL)";
  if (s == "OUT_OF_MEMORY") return "it ran out of memory (OUT_OF_MEMORY)";
  if (s == "BOOT_FAIL") return "its node did not start (BOOT_FAIL)";
  if (s == "DEADLINE" || s == "PREEMPTED") return "Slurm ended it (" + s + ")";
  if (!v.reason.empty() && s.empty()) return v.reason;
  return "it failed (" + (s.empty() ? std::string("FAILED") : s) +
         (v.reason.empty() ? "" : ", " + v.reason) + ")";
}

// --- A job's run: what each of its steps needs. ---

struct JobRun {
  const std::vector<std::string>& lines;  // the batch's POV-Ray lines
  const ClusterContext& c;
  const Plan& plan;
  Stopping& stop;
  std::string home;     // links resolved
  std::string program;  // the vexdral a task runs
  std::string dir;      // the job's directory in the home
};

// The job's directory with the script its tasks run and their list; ""
// (said) when it cannot be made.
std::string make_job_files(const std::string& home, const Plan& plan) {
  std::string error;
  const std::string dir = make_job_dir(home, &error);
  if (!dir.empty() &&
      common::write_file_whole(common::join_path(dir, "task.sh"), kTaskScript, &error, 0700) &&
      common::write_file_whole(common::join_path(dir, "tasks"), task_list_text(plan.tasks),
                               &error)) {
    return dir;
  }
  say_line(std::string(kSay) + error + ".");
  say_nothing_submitted();
  if (!dir.empty()) remove_job_dir(dir);
  return "";
}

// --- The probe of the shared storage. ---

std::string probe_mark(const std::string& token) {
  return std::string(common::kLeftoverPrefix) + "probe-" + token;
}

// A directory the probe checks.
struct ProbeEntry {
  std::string dir;
  bool write = false;   // the node writes in it (a picture goes there)
  bool placed = false;  // a mark of ours is in it
};

// The marks a probe places in the directories it checks, for the node to
// find (and, where it writes, to answer with a mark of its own), and what
// the node's answer says of them. The marks go when the probe is over.
class Probe {
 public:
  explicit Probe(const Plan& plan) : token_(random_token()), mark_(probe_mark(token_)) {
    for (const std::string& d : plan.read_dirs) Place(d, false);
    for (const std::string& d : plan.write_dirs) Place(d, true);
  }
  ~Probe() {
    for (const ProbeEntry& e : entries_) {
      if (e.placed) unlink(Mark(e).c_str());
      if (e.write) unlink(NodeMark(e).c_str());
    }
  }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  // The probe job's list: the token, then each directory as it is checked.
  std::string List() const {
    std::string list = "# VEXDRAL probe\ntoken " + token_ + "\n";
    for (const ProbeEntry& e : entries_) {
      list += std::string(e.placed ? (e.write ? "write " : "read ") : "skip ") + e.dir + "\n";
    }
    return list;
  }

  // What the node's answer tells is wrong; `node` names the node until the
  // answer does.
  std::vector<std::string> Problems(const std::string& answer, std::string node) const {
    std::string povray;
    std::vector<std::string> problems;
    for (const auto& [key, value] : key_values(answer)) {
      long i = -1;
      const bool indexed =
          common::whole_number(value, 0, static_cast<long>(entries_.size()) - 1, &i);
      if (key == "node") {
        node = value;
      } else if (key == "povray") {
        povray = value;
      } else if (indexed) {
        const std::string problem = Problem(key, entries_[i], node);
        if (!problem.empty()) problems.push_back(problem);
      }
    }
    if (povray == "none") problems.push_back("POV-Ray 3.7 (povray) is not installed on " + node);
    return problems;
  }

 private:
  std::string Mark(const ProbeEntry& e) const { return common::join_path(e.dir, mark_); }
  std::string NodeMark(const ProbeEntry& e) const { return Mark(e) + "-node"; }

  void Place(const std::string& dir, bool write) {
    ProbeEntry e;
    e.dir = dir;
    e.write = write;
    // A directory this machine may not write in cannot be checked; one the
    // render writes in would fail here as well.
    e.placed = dir.find('\n') == std::string::npos && common::write_file_whole(Mark(e), token_);
    entries_.push_back(e);
  }

  // What one answer line about a directory tells is wrong with it ("" when
  // nothing is).
  std::string Problem(const std::string& key, const ProbeEntry& e, const std::string& node) const {
    if (key == "unseen") {
      return "the directory " + e.dir + " is not on storage the nodes share: " + node +
             " does not see a file written into it here";
    }
    if (key == "unwritable") {
      return node + " cannot write in the directory " + e.dir + ", where a picture goes";
    }
    struct stat st;
    if (key == "ok" && e.write && e.placed && stat(NodeMark(e).c_str(), &st) != 0) {
      return "the directory " + e.dir + " is not on storage the nodes share: a file " + node +
             " wrote into it is not here";
    }
    return "";
  }

  std::string token_;
  std::string mark_;
  std::vector<ProbeEntry> entries_;
};

// The probe job left no answer: the home is not shared, or the job failed
// (said with the end of its log).
void say_probe_unanswered(const JobRun& run, const std::string& job, const TaskView& v) {
  const std::string log = common::join_path(run.dir, "probe.log");
  struct stat st;
  const bool log_here = stat(log.c_str(), &st) == 0;
  if (v.state == TaskState::kDone || !log_here) {
    say_line(std::string(kSay) + "the VEXDRAL home " + run.home +
             " is not on storage the cluster's nodes share: the probe job ran on " +
             (v.node.empty() ? "a node" : v.node) + ", and what it wrote there is not here.");
    return;
  }
  say_line(std::string(kSay) + "the probe job " + job + " " + failure_text(v) +
           (v.node.empty() ? "" : " on " + v.node) + "; the last lines of its log:");
  say_log_tail(log);
}

// Runs the probe job; false (said) when the nodes do not share what the job
// needs, or the probe could not tell.
bool probe_storage(const JobRun& run, bool* cancelled) {
  const Probe probe(run.plan);
  const std::string file = common::join_path(run.dir, "probe");
  if (!common::write_file_whole(file, probe.List())) {
    say_line(std::string(kSay) + "cannot write " + file + ".");
    return false;
  }
  say_line(std::string(kSay) + "a probe job checks that the nodes share the home and the "
                               "directories of the render.");
  const std::string job =
      submit(sbatch_command(run.c, run.dir, 1, "probe.log",
                            {run.program, "--cluster-probe", file, "--home", run.home}),
             run.stop);
  if (job.empty()) return false;
  Watch watch(job, 1, run.dir, run.stop, nullptr);
  *cancelled = watch.Run();
  if (*cancelled) return false;
  const TaskView& v = watch.views()[0];
  std::string answer;
  if (!common::read_whole_file(file + ".answer", &answer, nullptr, kJobFileLimit)) {
    say_probe_unanswered(run, job, v);
    return false;
  }
  const std::vector<std::string> problems = probe.Problems(answer, v.node);
  for (const std::string& p : problems) say_line(std::string(kSay) + p + ".");
  return problems.empty();
}

// Directories already found shared in this run of VEXDRAL: not probed again.
std::set<std::string>& shared_dirs() {
  static std::set<std::string> dirs;
  return dirs;
}

// The storage the nodes must share, probed unless this run of VEXDRAL found
// it shared. false when it is not (said) or the probe was cancelled: the
// job's directory is gone then, and *out tells how the run ends.
bool storage_shared(const JobRun& run, ClusterOutcome* out) {
  std::set<std::string> needed(run.plan.read_dirs.begin(), run.plan.read_dirs.end());
  needed.insert(run.plan.write_dirs.begin(), run.plan.write_dirs.end());
  needed.insert(run.home);
  if (std::includes(shared_dirs().begin(), shared_dirs().end(), needed.begin(), needed.end())) {
    return true;
  }
  bool cancelled = false;
  if (probe_storage(run, &cancelled)) {
    shared_dirs().insert(needed.begin(), needed.end());
    return true;
  }
  if (!cancelled) say_nothing_submitted();
  remove_job_dir(run.dir);
  out->status = cancelled ? 2 : 1;
  out->end_cycle = run.stop.ends();
  return false;
}

// --- The job's end. ---

// How many of the job's tasks were done and how many failed.
struct Tally {
  std::size_t done = 0;
  std::size_t failed = 0;
};

void say_task_failed(const JobRun& run, std::size_t i, const TaskView& v, const std::string& node) {
  const std::string log = common::join_path(run.dir, "task-" + std::to_string(i) + ".log");
  say_line(std::string(kSay) + "task " + std::to_string(i) + " (" + run.plan.names[i] +
           (run.plan.banded ? " of " + line_name(run.lines[0]) : "") + ") failed" +
           (node.empty() ? "" : " on " + node) + ": " + failure_text(v) +
           ". The last lines of its log (" + log + "):");
  say_log_tail(log);
}

// What became of each task, into *out; a failed one is said with the end of
// its log.
Tally take_outcomes(const JobRun& run, const Watch& watch, int64_t submitted, ClusterOutcome* out) {
  Tally tally;
  for (std::size_t i = 0; i < run.plan.tasks.size(); ++i) {
    const TaskView& v = watch.views()[i];
    const TaskOutcome o = read_outcome(run.dir, i);
    out->nodes.push_back(o.node.empty() ? v.node : o.node);
    TaskTimes t;
    t.submitted = submitted;
    t.started = o.started;
    t.ended = o.ended;
    if (v.state == TaskState::kDone) {
      ++tally.done;
      t.placed = watch.final_at(i);
      const std::string& picture = run.plan.pictures[i];
      if (!picture.empty()) dos_host_changed(common::parent_directory(picture));
    } else if (v.state == TaskState::kFailed) {
      ++tally.failed;
      say_task_failed(run, i, v, out->nodes[i]);
    }
    out->times.push_back(t);
  }
  return tally;
}

// The picture joined from its bands when every band is in place, and said
// either way; a join that fails counts as a failed task.
void join_bands(const JobRun& run, bool every_band, ClusterOutcome* out, Tally* tally) {
  const Plan& plan = run.plan;
  if (!every_band) {
    say_line(std::string(kSay) + "the picture " + plan.joined +
             " is not written: not every band was rendered.");
    return;
  }
  std::vector<std::string> files;
  for (const ClusterTask& t : plan.tasks) files.push_back(common::join_path(run.dir, t.picture));
  std::string error;
  if (!join_band_pictures(files, plan.bands, plan.joined, &error)) {
    ++tally->failed;
    say_line(std::string(kSay) + "the bands cannot be joined: " + error +
             "; the picture is not written.");
    return;
  }
  const int64_t placed = real_ms();
  for (TaskTimes& t : out->times) t.placed = placed;
  dos_host_changed(common::parent_directory(plan.joined));
  say_line(std::string(kSay) + "the picture " + plan.joined + " is joined from " +
           std::to_string(plan.tasks.size()) + " bands.");
}

void say_job_end(const std::string& job, const Plan& plan, const Tally& tally, bool cancelled) {
  const std::size_t failed = tally.failed;
  const std::size_t in_place = plan.banded ? (failed == 0 && !cancelled ? 1 : 0) : tally.done;
  const std::size_t pictures = plan.banded ? 1 : plan.tasks.size();
  say_line(std::string(kSay) + "Slurm job " + job + (cancelled ? " cancelled" : " ended") + ": " +
           std::to_string(in_place) + " of " + std::to_string(pictures) +
           (pictures == 1 ? " picture" : " pictures") + " in place" +
           (failed ? ", " + std::to_string(failed) + (failed == 1 ? " task" : " tasks") + " failed"
                   : "") +
           ".");
}

}  // namespace

ClusterOutcome cluster_render(const std::vector<std::string>& lines, const ClusterContext& c) {
  ClusterOutcome out;
  out.status = 1;
  Plan plan;
  if (!plan_job(lines, c, &plan)) return out;
  Stopping stop(plan.keys);
  if (!reach(stop)) {
    say_nothing_submitted();
    return out;
  }
  const std::string home = resolved(c.home);
  const JobRun run{lines,
                   c,
                   plan,
                   stop,
                   home,
                   c.program.empty() ? self_program() : c.program,
                   make_job_files(home, plan)};
  if (run.dir.empty() || !storage_shared(run, &out)) return out;

  const int64_t submitted = real_ms();
  const std::string job = submit(
      sbatch_command(
          c, run.dir, plan.tasks.size(), "task-%a.log",
          {run.program, "--render-task", common::join_path(run.dir, "tasks"), "--home", home}),
      stop);
  if (job.empty()) {
    say_nothing_submitted();
    remove_job_dir(run.dir);
    return out;
  }
  out.job = job;
  out.banded = plan.banded;
  StatusBlock block("Slurm job " + job, plan.names);
  Watch watch(job, plan.tasks.size(), run.dir, stop, &block);
  const bool cancelled = watch.Run();
  out.end_cycle = stop.ends();

  Tally tally = take_outcomes(run, watch, submitted, &out);
  if (plan.banded) {
    join_bands(run, !cancelled && tally.failed == 0 && tally.done == plan.tasks.size(), &out,
               &tally);
  }
  say_job_end(job, plan, tally, cancelled);
  if (tally.failed == 0 && !cancelled) {
    remove_job_dir(run.dir);
  } else {
    say_line(std::string(kSay) + "the job's files are kept in " + run.dir + ".");
  }
  out.status = cancelled ? 2 : tally.failed ? 1 : 0;
  return out;
}

int cluster_probe_main(const std::string& file) {
  std::string text;
  if (!common::read_whole_file(file, &text, nullptr, kJobFileLimit)) {
    std::fprintf(stderr, "vexdral --cluster-probe: cannot read %s\n", file.c_str());
    return 1;
  }
  const char* node_env = std::getenv("SLURMD_NODENAME");
  char host[256] = "";
  gethostname(host, sizeof host - 1);
  const std::string node = node_env && *node_env ? node_env : host;
  const std::string povray = find_program("povray");
  std::string answer = "node " + node + "\npovray " + (povray.empty() ? "none" : povray) + "\n";
  std::istringstream in(text);
  std::string token;
  int index = -1;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key == "token") {
      token = value;
      continue;
    }
    ++index;
    if (key == "skip" || token.empty()) continue;
    const std::string mark = common::join_path(value, probe_mark(token));
    std::string there;
    const bool seen = common::read_whole_file(mark, &there, nullptr, kJobFileLimit);
    const std::string n = std::to_string(index);
    if (!seen || there != token) {
      answer += "unseen " + n + "\n";
    } else if (key == "write" && !common::write_file_whole(mark + "-node", token)) {
      answer += "unwritable " + n + "\n";
    } else {
      answer += "ok " + n + "\n";
    }
  }
  if (!common::write_file_whole(file + ".answer", answer)) {
    std::fprintf(stderr, "vexdral --cluster-probe: cannot write %s.answer\n", file.c_str());
    return 1;
  }
  return 0;
}

}  // namespace host
