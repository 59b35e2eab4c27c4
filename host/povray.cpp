// POV-Ray 3.7 behind "POVRAY.EXE": one render, from the option file to the
// picture in its place.
#include "host/povray.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <set>
#include <utility>

#include "common/wholefile.h"
#include "host/povray_internal.h"
#include "host/programs.h"
#include "host/sandbox.h"
#include "platform/backend.h"
#include "platform/dos.h"

namespace host {

using namespace platform;

namespace {

// What POV-Ray says of a file its file-access rules kept it from ("... is not
// permitted"), as the words said after the render: "read PATH", "write PATH".
std::string refused_access(const std::string& line) {
  const std::size_t a = line.find('\'');
  const std::size_t b = a == std::string::npos ? a : line.find('\'', a + 1);
  const std::string path =
      b == std::string::npos ? std::string("a file") : line.substr(a + 1, b - a - 1);
  const char* how = line.find("writing") != std::string::npos ? "write " : "read ";
  return how + path;
}

// One render, step by step. A step that stops the render says why and gives
// the status run_povray returns; std::nullopt goes on.
class PovRender {
 public:
  using Stop = std::optional<int>;

  explicit PovRender(const PovrayRun& run) : run_(run) {}

  int render(const std::string& args) {
    if (Stop stop = find_switches(args)) return *stop;
    if (Stop stop = find_program_of_run()) return *stop;
    if (Stop stop = make_directories()) return *stop;
    if (Stop stop = translate()) return *stop;
    if (Stop stop = open_destination()) return *stop;
    write_settings();
    confined_ = confine(t_, run_, program_, include_dir_, work_.path(), place_.show_window,
                        &sandbox_, &conf_);
    if (confined_ == Confined::kFailed) return -1;
    if (has_picture() && t_.continue_trace) {
      take_back_render_state(work_, dest_, written_name_, state_name_);
    }
    const ChildStatus st = run_child(child_run());
    if (has_picture()) keep_render_state(work_, state_name_, st.started);
    if (!st.started) {
      say_line(std::string(kPovSaid) + "POV-Ray cannot be started: " + st.error);
      return -1;
    }
    const bool placed = place_picture();
    tell_the_machine();
    return outcome(st, placed);
  }

 private:
  bool has_picture() const { return !t_.picture.empty(); }

  // The switches: those of each option file named, and those on the line.
  Stop find_switches(const std::string& args) {
    std::string unopened;
    if (pov_line_switches(args, &switches_, &unopened)) return std::nullopt;
    say_line(std::string(kPovSaid) + "cannot open the option file " + unopened + ".");
    return 1;
  }

  Stop find_program_of_run() {
    program_ = find_program(run_.program);
    if (!program_.empty()) return std::nullopt;
    say_line(std::string(kPovSaid) + "POV-Ray 3.7 is not installed: there is no program '" +
             run_.program + "' on the PATH.");
    return -1;
  }

  // The home's directory for renders, and this render's own in it.
  Stop make_directories() {
    render_dir_ = !run_.render_dir.empty() ? run_.render_dir
                  : !run_.ini_path.empty()
                      ? common::join_path(common::parent_directory(run_.ini_path), "render")
                      : std::string();
    if (render_dir_.empty() || (mkdir(render_dir_.c_str(), 0700) != 0 && errno != EEXIST) ||
        !common::is_directory(render_dir_)) {
      say_line(std::string(kPovSaid) + "POV-Ray's directory " + render_dir_ +
               " cannot be made.");
      return -1;
    }
    pov_remove_stale_runs(render_dir_);
    if (work_.make(render_dir_)) return std::nullopt;
    say_line(std::string(kPovSaid) + "a directory for the render cannot be made in " +
             render_dir_ + ": " + std::strerror(errno) + ".");
    return -1;
  }

  Stop translate() {
    place_.show_window = interactive() && can_show_window();
    place_.current_dir = current_host_directory();
    place_.picture_dir = work_.path();
    t_ = pov_translate(switches_, place_);
    for (const std::string& n : t_.notes) say_line(n);
    if (!t_.error.empty()) {
      say_line(t_.error);
      return 1;
    }
    if (t_.directory.empty() || !common::is_directory(t_.directory)) {
      say_line(std::string(kPovSaid) +
               "the current directory cannot be reached; nothing is rendered.");
      return 1;
    }
    written_name_ = t_.written.substr(t_.written.find_last_of('/') + 1);
    state_name_ = written_name_.substr(0, written_name_.find_last_of('.')) + kStateExtension;
    return std::nullopt;
  }

  // The picture's directory, opened now, from its drive's root without
  // following a link: the picture goes there whatever its path leads to by
  // the time the render ends. A band of a picture a cluster renders in parts
  // goes into its job's directory, not where the form says.
  Stop open_destination() {
    if (!has_picture()) return std::nullopt;
    if (!run_.picture_to.empty()) {
      t_.picture = run_.picture_to;
      if (dest_.open_host(run_.picture_to)) return std::nullopt;
      say_line(std::string(kPovSaid) + "the directory of " + run_.picture_to +
               " cannot be opened (" + std::strerror(errno) + "); nothing is rendered.");
      return 1;
    }
    if (dest_.open_dos(t_.picture_dos)) return std::nullopt;
    say_line(std::string(kPovSaid) + "the directory of the picture " + t_.picture_dos +
             " cannot be opened (" + std::strerror(errno) + "); nothing is rendered.");
    return 1;
  }

  void write_settings() {
    include_dir_ = pov_include_dir(program_);
    if (!run_.ini_path.empty() &&
        !common::write_file_whole(run_.ini_path, pov_ini_text(include_dir_))) {
      say_line(std::string(kPovSaid) + "cannot write the POV-Ray settings " + run_.ini_path +
               ".");
    }
  }

  ChildRun child_run() {
    ChildRun child;
    child.program = program_;
    child.args = {run_.program};
    child.args.insert(child.args.end(), t_.args.begin(), t_.args.end());
    child.directory = t_.directory;
    if (confined_ == Confined::kYes) {
      child.before_exec = sandbox_enter;
      child.before_exec_context = sandbox_.ruleset();
    }
    child.keys_interrupt = t_.abort_on_key;
    child.death_signal = SIGKILL;
    if (place_.show_window) answer_the_pause(&child);
    if (!run_.ini_path.empty()) child.environment.push_back({"POVINI", run_.ini_path});
    child.environment.push_back({"TMPDIR", work_.tmp()});
    child.on_line = [this](const std::string& line) {
      if (line.find("is not permitted") != std::string::npos) refused_.insert(refused_access(line));
    };
    return child;
  }

  // POV-Ray's pause after a trace waits for a key in its display: a key in
  // our window ends it as well, and POV-Ray's word about that interrupt (a
  // "render cancel", though the picture is written) is left out. Its display
  // opens at our window's top left corner, so that the bottom of the text
  // screen, where POV-Ray asks for the key, stays in sight.
  static void answer_the_pause(ChildRun* child) {
    child->key_ends_after = "Press a key or click the display to continue";
    child->quiet_after_key = "requested render cancel";
    int x = 0, y = 0;
    if (platform::window_place(&x, &y)) {
      child->environment.push_back(
          {"SDL_VIDEO_WINDOW_POS", std::to_string(x) + "," + std::to_string(y)});
    }
  }

  // The finished picture in its place; false (said, with where it stays)
  // when it could not be put there.
  bool place_picture() {
    if (!has_picture() || !regular_at(work_.fd(), written_name_)) return true;
    std::string why;
    const std::string kept = common::join_path(render_dir_, written_name_);
    switch (dest_.place(work_, written_name_, &why)) {
      case PictureDestination::Placed::kInPlace:
        return true;
      case PictureDestination::Placed::kLeftItsDrive:
        say_line(std::string(kPovSaid) + "the directory of " + t_.picture_dos +
                 " has left its drive during the render; the picture stays as " + kept + ".");
        return false;
      case PictureDestination::Placed::kFailed:
        say_line(std::string(kPovSaid) + "the picture cannot be put in its place " +
                 t_.picture + " (" + why + "); it stays as " + kept + ".");
        return false;
    }
    return false;
  }

  // The directories POV-Ray wrote in are listed anew; what its rules kept it
  // from is said.
  void tell_the_machine() {
    if (has_picture()) platform::dos_host_changed(common::parent_directory(t_.picture));
    platform::dos_host_changed(t_.directory);
    for (const std::string& r : refused_) {
      say_line("POV-Ray's file-access rules (povray.conf) do not let it " + r + ".");
    }
  }

  // POV-Ray's end, said when it is not a plain success.
  int outcome(const ChildStatus& st, bool placed) const {
    if (st.signal != 0) {
      say_line("POV-Ray was ended by signal " + std::to_string(st.signal) + ".");
      return 128 + st.signal;
    }
    if (st.exit_status == 1) {
      if (confined_ == Confined::kYes) {
        say_line("POV-Ray ran under the file-access rules of " + conf_ +
                 ": it may read and write only where they permit.");
      }
      say_line("POV-Ray stopped with an error (exit status 1).");
    } else if (st.exit_status == kPovAborted) {
      say_line("POV-Ray was aborted (exit status 2).");
    } else if (st.exit_status != 0) {
      say_line("POV-Ray ended with exit status " + std::to_string(st.exit_status) + ".");
    }
    if (st.exit_status == 0 && !placed) return kPovPictureNotPlaced;
    return st.exit_status;
  }

  const PovrayRun& run_;
  std::vector<std::string> switches_;
  std::string program_;
  std::string render_dir_;
  RunDirectory work_;
  PovPlace place_;
  PovTranslation t_;
  std::string written_name_;  // of the picture in the making, in work_
  std::string state_name_;    // of the state file an aborted render leaves
  PictureDestination dest_;
  std::string include_dir_;
  Sandbox sandbox_;
  std::string conf_;
  Confined confined_ = Confined::kNo;
  std::set<std::string> refused_;  // what POV-Ray's rules kept it from
};

}  // namespace

bool pov_line_switches(const std::string& args, std::vector<std::string>* switches,
                       std::string* unopened) {
  for (const std::string& word : split_words(args)) {
    if (word[0] == '+' || word[0] == '-') {
      switches->push_back(word);
      continue;
    }
    std::string text;
    if (!dos_read_file(word.c_str(), "r", &text)) {
      *unopened = word;
      return false;
    }
    for (std::string& s : pov_option_words(text)) switches->push_back(std::move(s));
  }
  return true;
}

int run_povray(const std::string& args, const PovrayRun& run) {
  PovRender one(run);
  return one.render(args);
}

}  // namespace host
