// The `vexdral` command line.
#include "platform/launcher.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/headless.h"
#include "platform/home.h"
#include "platform/sdl_backend.h"
#include "shell/vexdral.h"

namespace platform {

namespace {

constexpr int kMaxScale = 16;

// An empty script or home means the option was not given, since parse refuses empty values for
// both. After a failed parse some fields may already be set.
struct Options {
  bool help = false;
  bool headless = false;
  std::string script;
  std::string home;
  int scale = 0;
};

// Returns the exit status, so launcher_run can pass it straight on.
int usage_error(const std::string& what) {
  std::fprintf(stderr, "vexdral: %s\n\n%s", what.c_str(), launcher_usage().c_str());
  return 2;
}

// Fills *o from the arguments; on a wrong command line returns the message.
bool parse(int argc, char** argv, Options* o, std::string* what) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i] ? argv[i] : "";
    std::string value;
    bool inline_value = false;
    if (arg.rfind("--", 0) == 0) {
      // Only the first '=' splits: "--home=/a=b" gives the option "--home" and the value "/a=b".
      size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg.resize(eq);
        inline_value = true;
      }
    }
    // Advances the loop's own i, so "--scale 3" uses up two arguments. The next argument is taken
    // whatever it looks like: "--home --headless" names a directory "--headless".
    auto take = [&]() -> bool {
      if (inline_value) return true;
      if (i + 1 >= argc || !argv[i + 1]) {
        *what = "option " + arg + " needs a value";
        return false;
      }
      value = argv[++i];
      return true;
    };
    // Tests the '=' and not the text after it, so "--help=" is refused too.
    auto no_value = [&]() -> bool {
      if (!inline_value) return true;
      *what = "option " + arg + " takes no value";
      return false;
    };
    if (arg == "--help" || arg == "-h") {
      if (!no_value()) return false;
      o->help = true;
    } else if (arg == "--headless") {
      if (!no_value()) return false;
      o->headless = true;
    } else if (arg == "--script") {
      if (!take()) return false;
      if (value.empty()) {
        *what = "--script needs a file name";
        return false;
      }
      o->script = value;
    } else if (arg == "--home") {
      if (!take()) return false;
      if (value.empty()) {
        *what = "--home needs a directory";
        return false;
      }
      o->home = value;
    } else if (arg == "--scale") {
      if (!take()) return false;
      int n = -1;
      auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      // from_chars stops at the first character that does not fit, so "3x" parses as 3 and only
      // the test of p refuses it. "-1" parses whole and fails the range; an empty value or "+3"
      // fails through ec.
      if (ec != std::errc() || p != value.data() + value.size() || n < 0 || n > kMaxScale) {
        *what = "--scale needs a whole number from 0 to " + std::to_string(kMaxScale) +
                " (0: as large as fits), not '" + value + "'";
        return false;
      }
      o->scale = n;
    } else {
      *what = "unknown option '" + arg + "'";
      return false;
    }
  }
  // The pairing rules wait until all arguments are read, so --script may come before --headless.
  // --help lifts them, but an unknown option beside it is still an error.
  if (!o->help && o->headless && o->script.empty()) {
    *what = "--headless needs --script FILE";
    return false;
  }
  if (!o->help && !o->script.empty() && !o->headless) {
    *what = "--script goes with --headless";
    return false;
  }
  return true;
}

}  // namespace

std::string launcher_usage() {
  return "usage: vexdral [--home DIR] [--scale N]\n"
         "       vexdral --headless --script FILE [--home DIR]\n"
         "\n"
         "Runs VEXDRAL, the front-end for POV-Ray.\n"
         "\n"
         "  --home DIR       the VEXDRAL home with its DOS drives (default: $VEXDRAL_HOME,\n"
         "                   else ~/.vexdral); laid out on the first run\n"
         "  --scale N        window size as a multiple of 640 x 480 (0: as large as fits)\n"
         "  --headless       no window: input comes from the script, time is virtual\n"
         "  --script FILE    the script of a headless run, one action a line:\n"
         "                     move X Y, click X Y, rclick X Y, dclick X Y,\n"
         "                     drag X1 Y1 X2 Y2, key NAME, type TEXT, wait MS,\n"
         "                     snap FILE.png; '#' starts a comment line\n"
         "  --help           this text\n"
         "\n"
         "Exit status: the system's own; 1 when the home cannot be prepared, 2 for a\n"
         "wrong command line or script, 3 when a script is used up while the system\n"
         "waits for input, 4 when a script run passes its time limit.\n";
}

// Each early return comes before set_backend, so on those paths no backend is installed and the
// unique_ptr alone cleans up.
int launcher_run(int argc, char** argv) {
  Options o;
  std::string what;
  if (!parse(argc, argv, &o, &what)) return usage_error(what);
  if (o.help) {
    std::fputs(launcher_usage().c_str(), stdout);
    return 0;
  }

  // The script is loaded and checked before the home is prepared, so a bad script ends with status
  // 2 before prepare_home is called.
  std::unique_ptr<Backend> chosen;
  if (o.headless) {
    std::ifstream in(o.script, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "vexdral: cannot read the script %s: %s\n", o.script.c_str(),
                   std::strerror(errno));
      return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto headless = std::make_unique<HeadlessBackend>(text.str(), o.script);
    if (!headless->ok()) {
      std::fprintf(stderr, "vexdral: %s\n", headless->error().c_str());
      return 2;
    }
    chosen = std::move(headless);
  } else {
    chosen = std::make_unique<SdlBackend>(o.scale);
  }

  std::string home = o.home.empty() ? default_home() : o.home;
  std::string err;
  if (!prepare_home(home, &err)) {
    std::fprintf(stderr, "vexdral: %s\n", err.c_str());
    return 1;
  }

  set_backend(std::move(chosen));
  int status = 0;
  // The system ends either by returning its status or by throwing ExitRequest from deeper down.
  // Both ways go on to the flush and the removal of the backend below.
  try {
    status = RunSystem();
  } catch (const ExitRequest& e) {
    status = e.status;
  }
  std::fflush(stdout);
  // The machine is a global object, so a backend left in it would live on until static
  // destruction, after main has returned.
  set_backend(nullptr);
  return status;
}

}  // namespace platform
