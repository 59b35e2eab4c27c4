// The `vexdral` command line.
#include "host/launcher.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "common/wholefile.h"
#include "common/wholenumber.h"
#include "platform/backend.h"
#include "platform/batch.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "backends/headless.h"
#include "host/cluster.h"
#include "host/home.h"
#include "host/home_files.h"
#include "host/textscreen_file.h"
#include "host/povray.h"
#include "host/programs.h"
#include "host/render.h"
#include "backends/sdl_backend.h"
#include "shell/entry.h"

namespace host {

using namespace platform;

namespace {

constexpr int kMaxScale = backends::kMaxWindowScale;

// The host path of a DOS path with its links resolved; "" when it names
// nothing.
std::string resolved_host_path(const std::string& dos) {
  return common::real_path(dos_host_path(dos.c_str()));
}

struct Options {
  bool help = false;
  bool version = false;
  bool headless = false;
  std::string script;
  std::string home;
  int scale = -1;  // -1: as the window was left last time
  std::string render;       // --render FILE.DEF
  std::string render_task;  // --render-task LIST (a cluster task)
  std::string probe;        // --cluster-probe FILE (a cluster's probe job)
  ClusterChoice cluster = ClusterChoice::kSetting;
  bool cluster_given = false;
};

int usage_error(const std::string& what) {
  std::fprintf(stderr, "vexdral: %s\n\n%s", what.c_str(), launcher_usage().c_str());
  return 2;
}

// One option of the command line: its names, whether it takes a value, and
// what it sets; false with the message in *what when the value is wrong.
struct OptionRow {
  const char* names[3];
  bool takes_value;
  bool (*set)(const std::string& name, const std::string& value, Options* o, std::string* what);
};

bool set_flag(bool* flag) {
  *flag = true;
  return true;
}

// A value that must not be empty.
bool set_text(std::string* field, const std::string& value, const std::string& needed,
              std::string* what) {
  if (value.empty()) {
    *what = needed;
    return false;
  }
  *field = value;
  return true;
}

bool set_scale(const std::string& value, Options* o, std::string* what) {
  long n = -1;
  if (!common::whole_number(value, 0, kMaxScale, &n)) {
    *what = "--scale needs a whole number from 0 to " + std::to_string(kMaxScale) +
            " (0: as large as fits), not '" + value + "'";
    return false;
  }
  o->scale = static_cast<int>(n);
  return true;
}

bool set_cluster(const std::string& name, Options* o, std::string* what) {
  if (o->cluster_given) {
    *what = "--cluster and --no-cluster go alone, once";
    return false;
  }
  o->cluster_given = true;
  o->cluster = name == "--cluster" ? ClusterChoice::kForce : ClusterChoice::kOff;
  return true;
}

const OptionRow kOptionRows[] = {
    {{"--help", "-h"}, false,
     [](const std::string&, const std::string&, Options* o, std::string*) {
       return set_flag(&o->help);
     }},
    {{"--version"}, false,
     [](const std::string&, const std::string&, Options* o, std::string*) {
       return set_flag(&o->version);
     }},
    {{"--headless"}, false,
     [](const std::string&, const std::string&, Options* o, std::string*) {
       return set_flag(&o->headless);
     }},
    {{"--script"}, true,
     [](const std::string&, const std::string& value, Options* o, std::string* what) {
       return set_text(&o->script, value, "--script needs a file name", what);
     }},
    {{"--home"}, true,
     [](const std::string&, const std::string& value, Options* o, std::string* what) {
       return set_text(&o->home, value, "--home needs a directory", what);
     }},
    {{"--scale"}, true,
     [](const std::string&, const std::string& value, Options* o, std::string* what) {
       return set_scale(value, o, what);
     }},
    {{"--render", "--render-task", "--cluster-probe"}, true,
     [](const std::string& name, const std::string& value, Options* o, std::string* what) {
       std::string* field = name == "--render"        ? &o->render
                            : name == "--render-task" ? &o->render_task
                                                      : &o->probe;
       return set_text(field, value, name + " needs a file name", what);
     }},
    {{"--cluster", "--no-cluster"}, false,
     [](const std::string& name, const std::string&, Options* o, std::string* what) {
       return set_cluster(name, o, what);
     }},
};

const OptionRow* option_row(const std::string& name) {
  for (const OptionRow& row : kOptionRows) {
    for (const char* n : row.names) {
      if (n != nullptr && name == n) return &row;
    }
  }
  return nullptr;
}

// The options that go together, once all are read.
bool check_combination(const Options& o, std::string* what) {
  if (o.help) return true;
  const int entries = !o.render.empty() + !o.render_task.empty() + !o.probe.empty();
  if (entries > 1) {
    *what = "--render, --render-task and --cluster-probe go alone";
  } else if (entries == 1 && (o.headless || o.scale >= 0 || o.cluster_given)) {
    *what = "--render renders one option file here: it takes only --home";
  } else if (o.headless && o.script.empty()) {
    *what = "--headless needs --script FILE";
  } else if (!o.script.empty() && !o.headless) {
    *what = "--script goes with --headless";
  } else {
    return true;
  }
  return false;
}

// Fills *o from the arguments; on a wrong command line returns the message.
bool parse(int argc, char** argv, Options* o, std::string* what) {
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i] ? argv[i] : "";
    std::string value;
    // A long option may carry its value after "=".
    const std::size_t eq = name.rfind("--", 0) == 0 ? name.find('=') : std::string::npos;
    const bool inline_value = eq != std::string::npos;
    if (inline_value) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    const OptionRow* row = option_row(name);
    if (row == nullptr) {
      *what = "unknown option '" + name + "'";
      return false;
    }
    if (!row->takes_value && inline_value) {
      *what = "option " + name + " takes no value";
      return false;
    }
    if (row->takes_value && !inline_value) {
      if (i + 1 >= argc || !argv[i + 1]) {
        *what = "option " + name + " needs a value";
        return false;
      }
      value = argv[++i];
    }
    if (!row->set(name, value, o, what)) return false;
  }
  return check_combination(*o, what);
}

}  // namespace

HomeBatchHost::HomeBatchHost(const std::string& home)
    : screen_file_(home.empty() ? std::string() : home + "/textscreen"),
      povray_ini_(home.empty() ? std::string() : home + "/povray.ini"),
      render_dir_(home.empty() ? std::string() : home + "/render"),
      start_file_(home.empty() ? std::string() : home + "/start"),
      home_(home) {}

bool HomeBatchHost::ReadBatch(const std::string& path, std::vector<std::string>* lines) {
  std::string text;
  if (!dos_read_file(path.c_str(), "r", &text)) return false;
  lines->clear();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines->push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

bool HomeBatchHost::IsFile(const std::string& path) {
  const std::string host = dos_host_path(path.c_str());
  struct stat st;
  return !host.empty() && stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool program_failed(ProgramCall::Kind kind, int status) {
  switch (kind) {
    case ProgramCall::kSystem:
      return false;  // its own ending is the cycle's business
    case ProgramCall::kPovRay:
      return status != 0 && status != kPovAborted;
    case ProgramCall::kEditor:
    case ProgramCall::kHost:
      return status != 0;
  }
  return false;
}

ProgramResult HomeBatchHost::Run(const ProgramCall& call) {
  ProgramResult r;
  if (closed_) {
    r.end_cycle = true;  // the window was closed while a failure was shown
    return r;
  }
  switch (call.kind) {
    case ProgramCall::kSystem:
      r.status = RunSystem();
      // The system tells where it wrote its START.BAT: the next start runs that one.
      if (const std::string written = take_start_batch_written(); !written.empty())
        StartBatchWritten(written);
      system_status_ = r.status;
      // A system that did not end through its own exit path has not written
      // E.BAT: going on would run the last launch again and again.
      r.end_cycle = r.status != 0;
      break;
    case ProgramCall::kPovRay:
      if (!call.runs.empty()) {
        ClusterContext context;
        context.home = home_;
        context.setting = cluster_.setting;
        const ClusterOutcome out = cluster_render(call.runs, context);
        r.status = out.status;
        r.end_cycle = out.end_cycle;
        break;
      }
      r.status = run_povray(call.args, PovrayRun{povray_ini_, "povray", render_dir_, picture_to_});
      break;
    case ProgramCall::kEditor:
      r.status = run_editor(call.args);
      break;
    case ProgramCall::kHost:
      r.status = run_host_program(call.path, call.args);
      break;
  }
  // The window was closed while the program ran (or a cluster job was
  // cancelled for VEXDRAL to end): the user leaves.
  if (call.kind != ProgramCall::kSystem && (take_close_request() || r.end_cycle)) {
    r.end_cycle = true;
  } else if (program_failed(call.kind, r.status)) {
    // The runners have said why it failed: someone at the window reads it
    // before the system comes back over it.
    SaveScreen();
    if (interactive() && HoldTextScreen(kGoOnPrompt) == TextScreenAnswer::kClosed)
      r.end_cycle = true;
  }
  SaveScreen();
  return r;
}

TextScreenAnswer HomeBatchHost::HoldTextScreen(const std::string& prompt) {
  return wait_at_text_screen(prompt);
}

void HomeBatchHost::Say(const std::string& line) { say_line(line); }

void HomeBatchHost::SayFailure(const std::string& line) {
  say_line(line);
  // A program that could not even be found failed too: held like one that
  // failed (a closed window ends the cycle at the next program).
  SaveScreen();
  if (interactive() && HoldTextScreen(kGoOnPrompt) == TextScreenAnswer::kClosed) closed_ = true;
}

bool HomeBatchHost::GathersPovRay() {
  cluster_ = cluster_use(home_, cluster_choice_);
  if (!cluster_.problem.empty()) {
    say_line("vexdral: " + cluster_.problem);
    say_line("vexdral: the cluster setting is not used: POV-Ray renders on this machine.");
  }
  return cluster_.use;
}

bool HomeBatchHost::IsSystemBatch(const std::string& path) {
  const std::string start = StartBatch();
  const std::string own_dir =
      start.empty() ? std::string("C:\\VEXDRAL") : start.substr(0, start.find_last_of('\\'));
  const std::string own = resolved_host_path(own_dir + "\\E.BAT");
  return !own.empty() && own == resolved_host_path(path);
}

void HomeBatchHost::SaveScreen() {
  if (!screen_file_.empty()) host::textscreen_save(screen_file_);
}

std::string HomeBatchHost::StartBatch() {
  const std::string recorded = start_file_.empty() ? "" : start_batch_read(start_file_);
  if (!recorded.empty() && IsFile(recorded)) return recorded;
  return IsFile(kDefaultStartBatch) ? kDefaultStartBatch : "";
}

void HomeBatchHost::StartBatchWritten(const std::string& dos_path) {
  if (!start_file_.empty()) start_batch_write(start_file_, dos_path);
}

int run_cycle(HomeBatchHost& host) {
  BatchOutcome out;
  try {
    const std::string start = host.StartBatch();
    if (!start.empty()) {
      out = run_batch(host, start);
    } else {
      // No START.BAT yet (the first use): the system starts directly in its
      // own directory, and the launch it prepares runs as from START.BAT.
      out = run_batch_lines(host, {"@ECHO OFF", "VEXDRAL.EXE", "E.BAT"});
    }
  } catch (const ExitRequest& e) {
    host.SaveScreen();
    return e.status;
  }
  host.SaveScreen();
  if (out.end == BatchOutcome::kLooping && host.system_status() == 0) return 1;
  return host.system_status();
}

namespace {

// A start that fails before the system runs (the home cannot be used, no
// drive C:, another VEXDRAL on the home): the reason goes to standard error,
// and, where a window can show, into the window's text screen until the user
// has read it, so that a program started from the desktop does not vanish
// without a word. Returns the exit status, 1.
int start_failed(const std::string& reason, bool headless, const backends::WindowSettings& window) {
  std::fprintf(stderr, "vexdral: %s\n", reason.c_str());
  if (headless) return 1;
  set_backend(std::make_unique<backends::SdlBackend>(window));
  textscreen_clear();
  const std::string line = "vexdral: " + reason + "\n";
  textscreen_write(line.data(), line.size());
  std::string why;
  if (backend()->open_screen(&why) == grOk) wait_at_text_screen(kEndPrompt);
  set_backend(nullptr);
  return 1;
}

}  // namespace

std::string launcher_usage() {
  return "usage: vexdral [--home DIR] [--scale N] [--cluster | --no-cluster]\n"
         "       vexdral --headless --script FILE [--home DIR] [--cluster | --no-cluster]\n"
         "       vexdral --render FILE.DEF [--home DIR]\n"
         "\n"
         "Runs VEXDRAL, the front-end for POV-Ray, as its START.BAT does: the system,\n"
         "then what it launches through E.BAT (POV-Ray, the editor, other programs),\n"
         "and the system again, until it is left for good.\n"
         "\n"
         "  --home DIR       the VEXDRAL home with its DOS drives (default: $VEXDRAL_HOME,\n"
         "                   else ~/.vexdral); laid out on the first run\n"
         "  --scale N        window size as a multiple of 640 x 480 (0: as large as fits);\n"
         "                   without it the window opens as it was left. Alt+Enter\n"
         "                   toggles fullscreen\n"
         "  --headless       no window: input comes from the script, time is virtual\n"
         "  --script FILE    the script of a headless run, one action a line:\n"
         "                     move X Y, click X Y, rclick X Y, dclick X Y,\n"
         "                     drag X1 Y1 X2 Y2, key NAME, type TEXT, wait MS,\n"
         "                     snap FILE.png; '#' starts a comment line\n"
         "  --cluster        render on the Slurm cluster of the home's file 'cluster' for\n"
         "                   this run (without the file: with its defaults)\n"
         "  --no-cluster     render on this machine, whatever the file 'cluster' says\n"
         "  --render FILE.DEF  render one option file (a full DOS path such as\n"
         "                   C:\\POV\\SCENE.DEF, or a host path) exactly as RUN POV does,\n"
         "                   with no window; exit status 0 only when the picture is in\n"
         "                   place. It runs beside a VEXDRAL on the same home\n"
         "  --help           this text\n"
         "  --version        the version of VEXDRAL\n"
         "\n"
         "One VEXDRAL runs on a home at a time (--render is not counted). Tasks on a\n"
         "cluster run 'vexdral --render-task LIST' and 'vexdral --cluster-probe FILE'.\n"
         "\n"
         "Exit status: the system's own; 1 when the home cannot be prepared, another\n"
         "VEXDRAL is running on it, or its batch files only hand over to each other,\n"
         "2 for a wrong command line or script, 3 when a script is used up while the\n"
         "system waits for input, 4 when a script run passes its time limit.\n";
}

int launcher_run(int argc, char** argv) {
  Options o;
  std::string what;
  if (!parse(argc, argv, &o, &what)) return usage_error(what);
  if (o.help) {
    std::fputs(launcher_usage().c_str(), stdout);
    return 0;
  }
  if (o.version) {
    std::printf("vexdral %s\n", VEXDRAL_VERSION);
    return 0;
  }

  // A render beside the system, or a cluster's task: no window, no lock.
  const std::string home_dir = o.home.empty() ? default_home() : o.home;
  if (!o.render.empty()) return render_option_file(home_dir, o.render);
  if (!o.render_task.empty()) return render_task_main(o.render_task, home_dir);
  if (!o.probe.empty()) return cluster_probe_main(o.probe);

  std::unique_ptr<Backend> chosen;
  if (o.headless) {
    // Read as a stream, not with the home's reader of regular files: a
    // script may come through a pipe (--script /dev/stdin).
    std::ifstream in(o.script, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "vexdral: cannot read the script %s: %s\n", o.script.c_str(),
                   std::strerror(errno));
      return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto headless = std::make_unique<backends::HeadlessBackend>(text.str(), o.script);
    if (!headless->ok()) {
      std::fprintf(stderr, "vexdral: %s\n", headless->error().c_str());
      return 2;
    }
    chosen = std::move(headless);
  }

  // The machine is switched on; the home's mount table gives it its drives.
  reset_machine();
  std::string home = o.home.empty() ? default_home() : o.home;
  std::string err;
  // The window as it was left, unless the command line asks for a size.
  const std::string window_file = home + "/window";
  backends::WindowSettings ws = window_settings_read(window_file);
  if (o.scale >= 0) ws = backends::WindowSettings{o.scale, false};
  // One VEXDRAL a home: two would race on every file in it.
  HomeLock lock;
  bool busy = false;
  if (!lock.take(home, &busy, &err)) return start_failed(err, o.headless, ws);
  std::vector<std::string> notes;
  if (!prepare_home(home, &err, &notes, &lock)) return start_failed(err, o.headless, ws);
  // What renders of a run that was killed left behind.
  pov_remove_stale_runs(home + "/render");
  backends::SdlBackend* window = nullptr;
  if (!o.headless) {
    auto sdl = std::make_unique<backends::SdlBackend>(ws);
    window = sdl.get();
    chosen = std::move(sdl);
  }

  set_backend(std::move(chosen));
  // The text screen as the last program left it, also in an earlier run.
  HomeBatchHost host(home);
  host.SetClusterChoice(o.cluster);
  host::textscreen_load(host.screen_file());
  for (const std::string& note : notes) say_line("vexdral: " + note);
  const int status = run_cycle(host);
  std::fflush(stdout);
  if (window && window->interactive()) window_settings_write(window_file, window->window_settings());
  set_backend(nullptr);
  return status;
}

}  // namespace host
