// The real window, under an X server of the test's own (Xvfb) driven by
// xdotool as a person would drive it: the first use, a drag onto the form,
// RUN POV with the real POV-Ray and the system back; the picture at scale 2
// against the headless snapshot of the same script; a German keyboard; a
// resized window; Alt+Enter.
//
// Each test starts Xvfb on a free display number (-displayfd) and skips only
// when that fails. Waits poll for the expected state with generous limits
// rather than sleeping for fixed times.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backends/png.h"
#include "backends/present.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "tests/support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

constexpr int kScreenW = 1600, kScreenH = 1200;  // the X server's screen
constexpr int kWaitMs = 30000;                   // the longest wait for a state

uint64_t NowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Nap(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Polls until `done` says yes or `ms` have passed.
bool PollUntil(const std::function<bool()>& done, int ms = kWaitMs) {
  const uint64_t end = NowMs() + static_cast<uint64_t>(ms);
  for (;;) {
    if (done()) return true;
    if (NowMs() >= end) return false;
    Nap(100);
  }
}

// Our environment without any display, with `extra` added.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
        v.rfind("SDL_VIDEODRIVER=", 0) == 0 || v.rfind("XAUTHORITY=", 0) == 0)
      continue;
    env.push_back(v);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// A process of the test's own, stopped when it goes.
class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() { Stop(); }

  // Starts args[0] (a path) with the environment; standard input from
  // /dev/null, output into `log` (or /dev/null); `pass_fd` becomes fd 3.
  bool Start(const std::vector<std::string>& args, const std::vector<std::string>& env,
             const std::string& log = "", int pass_fd = -1) {
    std::vector<std::string> a = args, e = env;
    std::vector<char*> argv, envp;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : e) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    const char* out = log.empty() ? "/dev/null" : log.c_str();
    posix_spawn_file_actions_addopen(&fa, 1, out, O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    if (pass_fd >= 0) posix_spawn_file_actions_adddup2(&fa, pass_fd, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setpgroup(&attr, 0);  // its own group, so that it ends with its children
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    const int rc = posix_spawnp(&pid_, argv[0], &fa, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) pid_ = -1;
    return rc == 0;
  }
  // The exit status once it has ended within ms, else -1 (still running).
  int Wait(int ms) {
    if (pid_ < 0) return status_;
    const uint64_t end = NowMs() + static_cast<uint64_t>(ms);
    for (;;) {
      int st = 0;
      const pid_t r = waitpid(pid_, &st, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return status_;
      }
      if (NowMs() >= end) return -1;
      Nap(50);
    }
  }
  bool Running() { return Wait(0) < 0 && pid_ >= 0; }
  void Stop() {
    if (pid_ < 0) return;
    kill(-pid_, SIGTERM);
    if (Wait(3000) < 0 && pid_ > 0) {
      kill(-pid_, SIGKILL);
      Wait(3000);
    }
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// Runs a tool to its end (at most ms); its exit status (-1 when it had to be
// stopped), its output in *out.
int RunTool(const std::vector<std::string>& args, const std::vector<std::string>& env,
            std::string* out = nullptr, int ms = kWaitMs) {
  testsupport::TempDir dir;
  Process p;
  if (!p.Start(args, env, dir.file("out"))) return -1;
  const int status = p.Wait(ms);
  if (out) *out = ReadFile(dir.file("out"));
  return status;
}

bool OnPath(const std::string& name) {
  return RunTool({"sh", "-c", "command -v \"$0\"", name}, Environment({}), nullptr, 5000) == 0;
}

// An X server of the test's own.
class XServer {
 public:
  // false, with the reason, when Xvfb cannot start.
  bool Start(std::string* why) {
    int fds[2];
    if (pipe(fds) != 0) {
      *why = "no pipe";
      return false;
    }
    const bool started =
        xvfb_.Start({"Xvfb", "-displayfd", "3", "-screen", "0",
                     std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24",
                     "-noreset", "-nolisten", "tcp"},
                    Environment({}), log_.file("xvfb.log"), fds[1]);
    close(fds[1]);
    std::string number;
    if (started) {
      const uint64_t end = NowMs() + 20000;
      while (NowMs() < end && number.find('\n') == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) > 0) {
          char buf[32];
          const ssize_t n = read(fds[0], buf, sizeof buf);
          if (n <= 0) break;
          number.append(buf, static_cast<size_t>(n));
        }
      }
    }
    close(fds[0]);
    if (number.empty() || number.find('\n') == std::string::npos) {
      *why = started ? "Xvfb did not report a display: " + ReadFile(log_.file("xvfb.log"))
                     : "Xvfb cannot be started (is the xvfb package installed?)";
      return false;
    }
    display_ = ":" + number.substr(0, number.find('\n'));
    return true;
  }
  std::vector<std::string> Env(const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> e = {"DISPLAY=" + display_};
    e.insert(e.end(), extra.begin(), extra.end());
    return Environment(e);
  }
  int Tool(std::vector<std::string> args, std::string* out = nullptr, int ms = kWaitMs) const {
    return RunTool(args, Env(), out, ms);
  }

 private:
  testsupport::TempDir log_;
  Process xvfb_;
  std::string display_;
};

// A screenshot: 0xRRGGBB pixels.
struct Shot {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

uint32_t Be32(const std::string& d, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(d[at])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(d[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(d[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(d[at + 3]));
}

// Reads an X window dump (xwd) of a 24-bit TrueColor window, 32 bits a pixel.
bool ParseXwd(const std::string& d, Shot* shot, std::string* why) {
  if (d.size() < 100) {
    *why = "no window dump";
    return false;
  }
  const uint32_t header = Be32(d, 0), bpp = Be32(d, 44), line = Be32(d, 48);
  const uint32_t w = Be32(d, 16), h = Be32(d, 20), order = Be32(d, 28), ncolors = Be32(d, 76);
  const uint32_t rmask = Be32(d, 56), gmask = Be32(d, 60), bmask = Be32(d, 64);
  if (bpp != 32 || rmask != 0xff0000 || gmask != 0xff00 || bmask != 0xff) {
    *why = "not a 32-bit TrueColor dump (" + std::to_string(bpp) + " bits a pixel)";
    return false;
  }
  const size_t start = header + static_cast<size_t>(ncolors) * 12;
  if (d.size() < start + static_cast<size_t>(line) * h) {
    *why = "window dump cut short";
    return false;
  }
  shot->w = static_cast<int>(w);
  shot->h = static_cast<int>(h);
  shot->px.resize(static_cast<size_t>(w) * h);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const size_t at = start + static_cast<size_t>(y) * line + x * 4;
      const auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(d[at + i])); };
      const uint32_t v = order == 0 ? b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24
                                    : b(3) | b(2) << 8 | b(1) << 16 | b(0) << 24;
      shot->px[static_cast<size_t>(y) * w + x] = v & 0xffffff;
    }
  }
  return true;
}

// A 640 x 480 headless snapshot (palette indices).
struct Snapshot {
  std::vector<uint8_t> px;
  bool Load(const std::string& path) {
    int w = 0, h = 0;
    std::string why;
    return backends::read_png_indexed(path, &px, &w, &h, &why) && w == 640 && h == 480;
  }
};

// A box of the picture left out of a comparison (where the pointer may be).
struct Box {
  int left, top, right, bottom;
  bool holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
Box PointerAt(int x, int y) { return {x - 3, y - 3, x + 18, y + 18}; }

// Whether the window shows a 640 x 480 picture, `want` giving its pixels as
// 0xRRGGBB, each as a scale x scale block from (left, top), the boxes left
// out; what differs in *diff.
bool ShowsPicture(const Shot& shot, const std::function<uint32_t(int, int)>& want, int scale,
                  int left, int top, const std::vector<Box>& skip, std::string* diff) {
  if (left + 640 * scale > shot.w || top + 480 * scale > shot.h) {
    *diff = "the window is " + std::to_string(shot.w) + " x " + std::to_string(shot.h);
    return false;
  }
  int differ = 0;
  std::string first;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      bool skipped = false;
      for (const Box& b : skip) skipped = skipped || b.holds(x, y);
      if (skipped) continue;
      const uint32_t wanted = want(x, y);
      for (int j = 0; j < scale; ++j) {
        for (int i = 0; i < scale; ++i) {
          const uint32_t got = shot.at(left + x * scale + i, top + y * scale + j);
          if (got != wanted) {
            if (differ++ == 0) {
              char buf[160];
              std::snprintf(buf, sizeof buf, "first at picture (%d, %d): %06x, not %06x", x, y,
                            got, wanted);
              first = buf;
            }
          }
        }
      }
    }
  }
  *diff = std::to_string(differ) + " pixels differ; " + first;
  return differ == 0;
}

// The same for a headless snapshot.
bool Shows(const Shot& shot, const Snapshot& snap, int scale, int left, int top,
           const std::vector<Box>& skip, std::string* diff) {
  return ShowsPicture(
      shot, [&snap](int x, int y) { return platform::kPalette[snap.px[static_cast<size_t>(y) * 640 + x] & 15]; },
      scale, left, top, skip, diff);
}

// The text screen as the window shows it: `text` (lines as the home's
// "textscreen" keeps them) with `prompt` on a line of its own below, as a
// wait at the text screen writes it.
std::vector<uint32_t> TextScreenPicture(const std::string& text, const std::string& prompt) {
  platform::textscreen_restore(text);
  int col = 0, row = 0;
  platform::textscreen_cursor(&col, &row);
  const std::string line = (col != 0 ? "\n" : "") + prompt;
  platform::textscreen_write(line.data(), line.size());
  std::vector<uint32_t> rgb(640 * 480);
  backends::compose_rgb(rgb.data());
  platform::textscreen_clear();
  return rgb;
}

// Whether every pixel of the window outside the picture is black.
bool BlackAround(const Shot& shot, int scale, int left, int top) {
  for (int y = 0; y < shot.h; ++y) {
    for (int x = 0; x < shot.w; ++x) {
      const bool inside = x >= left && x < left + 640 * scale && y >= top && y < top + 480 * scale;
      if (!inside && shot.at(x, y) != 0) return false;
    }
  }
  return true;
}

// What the headless run of the same steps shows: the snapshots it takes.
class Headless {
 public:
  // Runs the script on a home; true when it ends as a script that is used up.
  bool Run(const std::string& home, const std::string& script, std::string* log) {
    WriteFile(dir_.file("script"), script);
    const int status = RunTool({VEXDRAL_BINARY, "--headless", "--home", home, "--script",
                                dir_.file("script")},
                               Environment({}), log);
    return status == 3;
  }
  std::string Snap(const std::string& name) const { return dir_.file(name + ".png"); }
  Snapshot Load(const std::string& name) const {
    Snapshot s;
    EXPECT_TRUE(s.Load(Snap(name))) << "no snapshot " << name;
    return s;
  }

 private:
  testsupport::TempDir dir_;
};

// A scene for the file window, beside POV-Ray's directory at the first start.
const char* const kScene =
    "#version 3.7;\r\n"
    "camera { location <0, 1.5, -4> look_at <0, 0.8, 0> }\r\n"
    "light_source { <4, 6, -4> color rgb 1 }\r\n"
    "sphere { <0, 1, 0>, 1 pigment { rgb <1, 0.3, 0.2> } }\r\n"
    "plane { y, 0 pigment { checker rgb 1 rgb 0.2 } }\r\n";

// The places of the screens the tests go through.
constexpr int kFoundOk[2] = {320, 270};  // "FOUND: VEXDRAL.EXE"
constexpr int kPovBox[2] = {300, 147};   // POV-Ray's directory in the dialog
constexpr int kDialogOk[2] = {230, 216};
constexpr int kExit[2] = {220, 428};
constexpr int kRunPov[2] = {160, 428};
constexpr int kUserButton1[2] = {500, 340};

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!x_.Start(&why)) GTEST_SKIP() << "no real-window tests: Xvfb cannot start: " << why;
    for (const char* tool : {"xdotool", "xwd"}) {
      ASSERT_TRUE(OnPath(tool)) << tool << " is missing: scripts/deps.sh installs it";
    }
    LayOut(home_);
  }
  void TearDown() override {
    vexdral_.Stop();
    wm_.Stop();
  }

  // Starts vexdral on the home and waits for its window.
  void Start(const std::vector<std::string>& extra = {}, const std::vector<std::string>& env = {}) {
    std::vector<std::string> args = {VEXDRAL_BINARY, "--home", home_};
    args.insert(args.end(), extra.begin(), extra.end());
    // Under the leak checker of a sanitizer build: Debian 12's SDL leaves
    // libdbus's own allocations at exit (SDL_Quit does not shut libdbus
    // down), which no suppression can name. The headless runs check our leaks.
    std::vector<std::string> with = env;
    with.push_back("LSAN_OPTIONS=detect_leaks=0");
    ASSERT_TRUE(vexdral_.Start(args, x_.Env(with), log_.file("vexdral.log")));
    window_ = FindWindow({"--name", "^VEXDRAL$"});
    ASSERT_FALSE(window_.empty()) << "no window: " << ReadFile(log_.file("vexdral.log"));
    Point(320, 240);
  }
  // The first visible window that xdotool finds so, waited for; "" when none
  // comes. A search can fail while other windows come and go: it is asked
  // again.
  std::string FindWindow(const std::vector<std::string>& how) {
    std::vector<std::string> search = {"xdotool", "search", "--onlyvisible"};
    search.insert(search.end(), how.begin(), how.end());
    std::string out;
    if (!PollUntil([&] { return x_.Tool(search, &out, 5000) == 0 && !out.empty(); })) return "";
    return out.substr(0, out.find('\n'));
  }
  // Puts the pointer on a point of the picture, so that the pointer drawn
  // over it is where the comparisons leave it out.
  void Point(int x, int y) {
    x_.Tool({"xdotool", "mousemove", "--window", window_, std::to_string(left_ + x * scale_),
             std::to_string(top_ + y * scale_)});
    skip_.push_back(PointerAt(x, y));
  }
  // The window's size.
  std::pair<int, int> Size() {
    std::string out;
    x_.Tool({"xdotool", "getwindowgeometry", "--shell", window_}, &out);
    int w = 0, h = 0;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("WIDTH=", 0) == 0) w = std::atoi(line.c_str() + 6);
      if (line.rfind("HEIGHT=", 0) == 0) h = std::atoi(line.c_str() + 7);
    }
    return {w, h};
  }
  bool Screenshot(Shot* shot, std::string* why) {
    const std::string file = log_.file("shot.xwd");
    const int status = RunTool({"sh", "-c", "xwd -silent -id \"$0\" > \"$1\"", window_, file},
                               x_.Env(), nullptr, 15000);
    if (status != 0) {
      *why = "xwd failed";
      return false;
    }
    return ParseXwd(ReadFile(file), shot, why);
  }
  // With VEXDRAL_TEST_SHOTS set to a directory, a window that does not show
  // what it should is kept there as a PPM picture.
  void SaveShot(const std::string& what) {
    const char* dir = std::getenv("VEXDRAL_TEST_SHOTS");
    Shot shot;
    std::string why;
    if (!dir || !Screenshot(&shot, &why)) return;
    std::string name = what;
    for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    std::string ppm = "P6\n" + std::to_string(shot.w) + " " + std::to_string(shot.h) + "\n255\n";
    for (uint32_t v : shot.px) {
      ppm += static_cast<char>(v >> 16);
      ppm += static_cast<char>(v >> 8);
      ppm += static_cast<char>(v);
    }
    WriteFile(std::string(dir) + "/" + name + ".ppm", ppm);
  }
  // Waits until the window shows the snapshot (pointer places left out).
  void Expect(const Snapshot& snap, const std::string& what, int scale = 1, int left = 0,
              int top = 0) {
    std::string diff = "no screenshot";
    const bool shown = PollUntil([&] {
      Shot shot;
      if (!Screenshot(&shot, &diff)) return false;
      return Shows(shot, snap, scale, left, top, skip_, &diff);
    });
    if (!shown) SaveShot(what);
    EXPECT_TRUE(shown) << what << ": the window does not show the headless snapshot: " << diff;
  }
  // Waits until the window shows a picture (scale 1, pointer places left out).
  void ExpectRgb(const std::vector<uint32_t>& rgb, const std::string& what) {
    std::string diff = "no screenshot";
    const bool shown = PollUntil([&] {
      Shot shot;
      if (!Screenshot(&shot, &diff)) return false;
      return ShowsPicture(
          shot, [&rgb](int x, int y) { return rgb[static_cast<size_t>(y) * 640 + x]; }, 1, 0, 0,
          skip_, &diff);
    });
    if (!shown) SaveShot(what);
    EXPECT_TRUE(shown) << what << ": " << diff;
  }
  // A point of the picture, clicked in the window (scale and place given).
  void Click(const int (&p)[2]) {
    const int wx = left_ + p[0] * scale_, wy = top_ + p[1] * scale_;
    ASSERT_EQ(x_.Tool({"xdotool", "mousemove", "--window", window_, std::to_string(wx),
                       std::to_string(wy), "click", "1"}),
              0);
    skip_.push_back(PointerAt(p[0], p[1]));
  }
  void Focus() {
    x_.Tool({"xdotool", "windowfocus", window_});
  }
  // Waits for the end of vexdral; its exit status.
  int Ended() { return vexdral_.Wait(kWaitMs); }
  // A scene in POV-Ray's directory for the file window, and one where the
  // option set's default input file, OBJECT.POV, is looked for (C:\) until
  // a drag names another.
  static void LayOut(const std::string& home) {
    fs::create_directories(home + "/drive_c/POV");
    WriteFile(home + "/drive_c/POV/OBJECT.POV", kScene);
    WriteFile(home + "/drive_c/OBJECT.POV", kScene);
  }
  // A home laid out as the test's own is, for the headless twin run.
  std::string Twin() {
    const std::string twin = tmp_.file("twin");
    LayOut(twin);
    return twin;
  }
  // The first use, step by step, each screen awaited as the headless run of
  // FirstUseScript showed it; `type` types C:\POV and Enter.
  void FirstUse(const Headless& h, const std::function<void()>& type) {
    Expect(h.Load("found"), "the first use", scale_, left_, top_);
    Click(kFoundOk);
    const Snapshot locations = h.Load("locations");
    Expect(locations, "the program locations", scale_, left_, top_);
    Click(kPovBox);
    // The entry has begun once its cursor shows in the box.
    std::string diff;
    ASSERT_TRUE(PollUntil([&] {
      Shot shot;
      return Screenshot(&shot, &diff) && !Shows(shot, locations, scale_, left_, top_, skip_, &diff);
    })) << "the entry does not begin";
    Focus();
    type();
    Expect(h.Load("typed"), "the directory typed", scale_, left_, top_);
    Click(kDialogOk);
    Expect(h.Load("main"), "the main screen after the first use", scale_, left_, top_);
  }
  // A window manager (openbox), for fullscreen and for closing a window.
  void StartWindowManager() {
    ASSERT_TRUE(OnPath("openbox")) << "openbox is missing: scripts/deps.sh installs it";
    ASSERT_TRUE(wm_.Start({"openbox"}, x_.Env(), log_.file("openbox.log")));
    ASSERT_TRUE(PollUntil([&] {
      std::string out;
      return x_.Tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, &out, 5000) == 0 &&
             out.find("window id") != std::string::npos;
    })) << "openbox did not start: " << ReadFile(log_.file("openbox.log"));
  }
  void TypeOnUsKeyboard() {
    ASSERT_EQ(x_.Tool({"xdotool", "type", "--delay", "80", "C:\\POV"}), 0);
    ASSERT_EQ(x_.Tool({"xdotool", "key", "Return"}), 0);
  }

  testsupport::TempDir tmp_, log_;
  std::string home_ = tmp_.file("home");
  XServer x_;
  Process vexdral_, wm_;
  std::string window_;
  int scale_ = 1, left_ = 0, top_ = 0;       // where the picture is in the window
  std::vector<Box> skip_ = {PointerAt(320, 240)};  // where the pointer may be drawn
};

// The first use as a headless script, with a snapshot of each screen.
std::string FirstUseScript(const Headless& h) {
  return "snap " + h.Snap("found") + "\nclick 320 270\nwait 300\nsnap " + h.Snap("locations") +
         "\nclick 300 147\ntype C:\\POV\nkey Enter\nwait 300\nsnap " + h.Snap("typed") +
         "\nclick 230 216\nwait 300\nsnap " + h.Snap("main") + "\n";
}

TEST_F(RealWindow, FirstUseADragOntoTheFormRunPovAndTheSystemBack) {
  if (!OnPath("povray")) GTEST_SKIP() << "POV-Ray 3.7 (povray) is not installed";
  // The same steps, headless, on a home laid out the same way.
  Headless headless;
  std::string log;
  ASSERT_TRUE(headless.Run(Twin(),
                           FirstUseScript(headless) + "drag 40 144 340 218\nwait 300\nsnap " +
                               headless.Snap("dragged") + "\nclick 160 428\nwait 3000\nsnap " +
                               headless.Snap("back") + "\n",
                           &log))
      << log;

  Start({"--scale", "1"});
  FirstUse(headless, [this] { TypeOnUsKeyboard(); });
  EXPECT_NE(ReadFile(home_ + "/drive_c/VEXDRAL/START.BAT").find("cd\\VEXDRAL"), std::string::npos);

  // A scene dragged from the file window onto the input field.
  ASSERT_EQ(x_.Tool({"xdotool", "mousemove", "--window", window_, "40", "144", "mousedown", "1",
                     "sleep", "0.2", "mousemove", "--window", window_, "150", "180", "sleep",
                     "0.2", "mousemove", "--window", window_, "340", "218", "sleep", "0.3",
                     "mouseup", "1"}),
            0);
  skip_.push_back(PointerAt(340, 218));
  Expect(headless.Load("dragged"), "the form after the drag");

  // RUN POV: the real POV-Ray shows its display and pauses at the end, as
  // the option set asks; a click on its display goes on.
  const std::string picture = home_ + "/drive_c/POV/DATA.TGA";
  Click(kRunPov);
  const std::string pov = FindWindow({"--classname", "povray"});
  ASSERT_FALSE(pov.empty()) << "no display of POV-Ray's: " << ReadFile(log_.file("vexdral.log"));
  // POV-Ray renders, then says so and waits (its report goes where vexdral's does).
  EXPECT_TRUE(PollUntil([&] {
    return ReadFile(log_.file("vexdral.log")).find("click the display to continue") !=
           std::string::npos;
  })) << ReadFile(log_.file("vexdral.log"));
  // The pause: a click on POV-Ray's display (until it is gone).
  EXPECT_TRUE(PollUntil([&] {
    x_.Tool({"xdotool", "mousemove", "--window", pov, "20", "20", "click", "1"}, nullptr, 5000);
    std::string left;
    return x_.Tool({"xdotool", "search", "--classname", "povray"}, &left, 5000) != 0 || left.empty();
  })) << "POV-Ray's display stays";
  skip_.push_back(PointerAt(kRunPov[0], kRunPov[1]));
  // POV-Ray's display opened at the window's corner: the click on it left the
  // pointer over the window there.
  skip_.push_back(PointerAt(20, 20));
  Expect(headless.Load("back"), "the system back after the render");
  EXPECT_TRUE(PollUntil([&] {
    return fs::exists(picture) && fs::file_size(picture) >= 18 + 640 * 480 * 3;
  })) << "the picture under the name the form shows";
  const std::string screen = ReadFile(home_ + "/textscreen");
  EXPECT_NE(screen.find("POV-Ray finished"), std::string::npos) << screen;

  Click(kExit);
  EXPECT_EQ(Ended(), 0) << ReadFile(log_.file("vexdral.log"));
}

TEST_F(RealWindow, AtScaleTwoTheWindowIsTheHeadlessSnapshotScaledByTwo) {
  Headless headless;
  std::string log;
  ASSERT_TRUE(headless.Run(Twin(), FirstUseScript(headless), &log)) << log;
  scale_ = 2;
  Start({"--scale", "2"});
  EXPECT_EQ(Size(), std::make_pair(1280, 960));
  // Every screen of the first use, pixel for pixel the snapshot scaled by 2.
  FirstUse(headless, [this] { TypeOnUsKeyboard(); });
  Click(kExit);
  EXPECT_EQ(Ended(), 0) << ReadFile(log_.file("vexdral.log"));
}

TEST_F(RealWindow, AGermanKeyboardTypesTheDirectoryOfTheFirstUse) {
  ASSERT_TRUE(OnPath("setxkbmap")) << "setxkbmap is missing: scripts/deps.sh installs it";
  ASSERT_EQ(x_.Tool({"setxkbmap", "-layout", "de"}), 0);
  std::string layout;
  x_.Tool({"setxkbmap", "-query"}, &layout);
  ASSERT_NE(layout.find("de"), std::string::npos) << layout;
  Headless headless;
  std::string log;
  ASSERT_TRUE(headless.Run(Twin(), FirstUseScript(headless), &log)) << log;
  Start({"--scale", "1"});
  FirstUse(headless, [this] {
    // C : \ P O V as a German keyboard types them: the colon is Shift with
    // the full stop, the backslash AltGr with sharp s.
    ASSERT_EQ(x_.Tool({"xdotool", "key", "--delay", "80", "shift+c", "shift+period",
                       "ISO_Level3_Shift+ssharp", "shift+p", "shift+o", "shift+v", "Return"}),
              0);
  });
  // The directory was taken: the configuration and START.BAT are written.
  EXPECT_TRUE(PollUntil([&] { return fs::exists(home_ + "/drive_c/VEXDRAL/START.BAT"); }));
  EXPECT_NE(ReadFile(home_ + "/drive_c/VEXDRAL/VEXDRAL.CFG").find("C:\\POV"), std::string::npos);
}

TEST_F(RealWindow, AResizedWindowAnswersClicksWhereThePictureShowsThem) {
  Headless headless;
  std::string log;
  ASSERT_TRUE(headless.Run(Twin(), FirstUseScript(headless), &log)) << log;
  Start({"--scale", "1"});
  Expect(headless.Load("found"), "the first use");
  // Resized from outside: scale 2 fits, centred with borders around.
  ASSERT_EQ(x_.Tool({"xdotool", "windowmove", "--sync", window_, "0", "0"}), 0);
  ASSERT_EQ(x_.Tool({"xdotool", "windowsize", "--sync", window_, "1400", "1000"}), 0);
  EXPECT_TRUE(PollUntil([&] { return Size() == std::make_pair(1400, 1000); }));
  scale_ = 2;
  left_ = (1400 - 1280) / 2;
  top_ = (1000 - 960) / 2;
  Point(320, 240);
  Expect(headless.Load("found"), "the resized window", scale_, left_, top_);
  Shot shot;
  std::string why;
  ASSERT_TRUE(Screenshot(&shot, &why)) << why;
  EXPECT_TRUE(BlackAround(shot, 2, left_, top_)) << "the borders are black";
  // Every click lands where the picture shows its button.
  FirstUse(headless, [this] { TypeOnUsKeyboard(); });
  EXPECT_TRUE(fs::exists(home_ + "/drive_c/VEXDRAL/START.BAT"));
}

TEST_F(RealWindow, AltEnterTogglesFullscreenAndTheWindowIsKeptForTheNextStart) {
  // A window manager to grant fullscreen, and a home past its first use.
  StartWindowManager();
  Headless headless;
  std::string log;
  ASSERT_TRUE(headless.Run(home_, FirstUseScript(headless), &log)) << log;
  const Snapshot main = headless.Load("main");

  Start({"--scale", "1"});
  Expect(main, "the main screen");
  Focus();
  ASSERT_EQ(x_.Tool({"xdotool", "key", "alt+Return"}), 0);
  EXPECT_TRUE(PollUntil([&] { return Size() == std::make_pair(kScreenW, kScreenH); }))
      << "not fullscreen";
  scale_ = 2;
  left_ = (kScreenW - 1280) / 2;
  top_ = (kScreenH - 960) / 2;
  Point(320, 240);
  Expect(main, "fullscreen, scaled by 2 and centred", scale_, left_, top_);
  Click(kExit);
  EXPECT_EQ(Ended(), 0) << ReadFile(log_.file("vexdral.log"));
  EXPECT_EQ(ReadFile(home_ + "/window"),
            "# How VEXDRAL's window was left; the next start opens it so.\nscale 1\n"
            "fullscreen yes\n");

  // The next start is fullscreen again; Alt+Enter brings the window back.
  Start();
  EXPECT_TRUE(PollUntil([&] { return Size() == std::make_pair(kScreenW, kScreenH); }))
      << "the next start is not fullscreen";
  Point(320, 240);
  Expect(main, "fullscreen at the next start", 2, left_, top_);
  Focus();
  ASSERT_EQ(x_.Tool({"xdotool", "key", "alt+Return"}), 0);
  EXPECT_TRUE(PollUntil([&] { return Size() == std::make_pair(640, 480); }))
      << "not back to the window";
  scale_ = 1;
  left_ = top_ = 0;
  Point(320, 240);
  Expect(main, "the window again");
  Click(kExit);
  EXPECT_EQ(Ended(), 0) << ReadFile(log_.file("vexdral.log"));
  EXPECT_NE(ReadFile(home_ + "/window").find("fullscreen no\n"), std::string::npos);
}

TEST_F(RealWindow, ClosingTheWindowDuringARenderStopsPovRayAndEndsVexdral) {
  if (!OnPath("povray")) GTEST_SKIP() << "POV-Ray 3.7 (povray) is not installed";
  StartWindowManager();
  Headless headless;
  std::string log;
  ASSERT_TRUE(headless.Run(home_, FirstUseScript(headless), &log)) << log;
  // A scene that takes POV-Ray a long while at the form's 640 x 480.
  WriteFile(home_ + "/drive_c/OBJECT.POV",
            "#version 3.7;\r\n"
            "camera { location <0, 1, -4> look_at <0, 0.5, 0> }\r\n"
            "light_source { <4, 6, -4> color rgb 1 area_light x, z, 17, 17 }\r\n"
            "sphere { <0, 1, 0>, 1 pigment { rgb <1, 0.2, 0.2> } finish { reflection 0.3 } }\r\n"
            "plane { y, 0 pigment { checker rgb 1 rgb 0 } }\r\n");
  Start({"--scale", "1"});
  Expect(headless.Load("main"), "the main screen");
  Click(kRunPov);
  ASSERT_TRUE(PollUntil([&] {
    return ReadFile(log_.file("vexdral.log")).find("[Rendering") != std::string::npos;
  })) << ReadFile(log_.file("vexdral.log"));
  // Closed as a person closes it: the window manager asks the window.
  ASSERT_EQ(x_.Tool({"xdotool", "windowactivate", "--sync", window_}), 0);
  ASSERT_EQ(x_.Tool({"xdotool", "key", "alt+F4"}), 0);
  const int status = vexdral_.Wait(20000);
  EXPECT_EQ(status, 0) << "vexdral did not end after the window was closed\n"
                       << ReadFile(log_.file("vexdral.log"));
  const std::string said = ReadFile(log_.file("vexdral.log"));
  EXPECT_NE(said.find("Render cancelled by user"), std::string::npos) << said;
  EXPECT_NE(said.find("POV-Ray was aborted (exit status 2)."), std::string::npos) << said;
  std::string left;
  EXPECT_NE(x_.Tool({"xdotool", "search", "--classname", "povray"}, &left, 5000), 0)
      << "POV-Ray's display is still there";
}

// A start that fails before the system runs (here a mount table without
// drive C:) shows its reason in the window until a key, instead of
// vanishing; the reason goes to standard error too, and the exit status is 1.
TEST_F(RealWindow, AStartThatFailsShowsItsReasonInTheWindowUntilAKey) {
  const std::string d = tmp_.file("d");
  fs::create_directories(d);
  WriteFile(home_ + "/mounts", "D: " + d + "\n");
  Start({"--scale", "1"});
  std::string reason;
  ASSERT_TRUE(PollUntil([&] {
    reason = ReadFile(log_.file("vexdral.log"));
    return reason.find('\n') != std::string::npos;
  }));
  reason = reason.substr(0, reason.find('\n'));
  EXPECT_NE(reason.find("gives no drive C:"), std::string::npos) << reason;
  ExpectRgb(TextScreenPicture(reason + "\n", "Press a key or click to end."), "the reason");
  EXPECT_TRUE(vexdral_.Running()) << "it waits for the user";
  Focus();
  ASSERT_EQ(x_.Tool({"xdotool", "key", "space"}), 0);
  EXPECT_EQ(Ended(), 1) << ReadFile(log_.file("vexdral.log"));
}

// A program that the cycle starts fails: the window keeps the text screen
// with the reason and the prompt until a key, then the system comes back; a
// closed window at that point ends VEXDRAL.
TEST_F(RealWindow, AProgramThatFailsKeepsItsReasonInTheWindowUntilAKey) {
  StartWindowManager();
  // A program that fails, on drive F:, as user button 1 "FAIL".
  const std::string f = tmp_.file("f");
  fs::create_directories(f);
  WriteFile(f + "/FAIL", "#!/bin/sh\necho 'FAIL: the scene is not there'\nexit 3\n");
  fs::permissions(f + "/FAIL", fs::perms::owner_all);
  const std::string configure =
      "click 175 69\ndrag 40 97 500 340\nclick 300 253\ntype FAIL\nkey Enter\nclick 240 295\n"
      "click 160 43\nclick 180 84\nwait 300\n";
  std::string log;
  Headless twin, setup;
  const std::string twinHome = Twin();
  for (const std::string& home : {twinHome, home_}) {
    fs::create_directories(home);
    WriteFile(home + "/mounts", "C: drive_c\nF: " + f + "\n");
  }
  ASSERT_TRUE(twin.Run(twinHome, FirstUseScript(twin) + configure, &log)) << log;
  ASSERT_TRUE(twin.Run(twinHome,
                       "wait 300\nsnap " + twin.Snap("ready") + "\nclick 500 340\nwait 2000\nsnap " +
                           twin.Snap("back") + "\n",
                       &log))
      << log;
  EXPECT_NE(log.find("stopped with an error (exit status 3)."), std::string::npos)
      << "a headless run says it and goes on: " << log;
  ASSERT_TRUE(setup.Run(home_, FirstUseScript(setup) + configure, &log)) << log;

  Start({"--scale", "1"});
  Expect(twin.Load("ready"), "the main screen with the button");
  for (int round = 0; round < 2; ++round) {
    Click(kUserButton1);
    // The screen is kept in the home before the wait: this round's report.
    std::string screen;
    ASSERT_TRUE(PollUntil([&] {
      screen = ReadFile(home_ + "/textscreen");
      int reports = 0;
      for (std::size_t at = 0; (at = screen.find("exit status 3).", at)) != std::string::npos; ++at)
        ++reports;
      return reports == round + 1;
    })) << screen;
    EXPECT_NE(screen.find("FAIL: the scene is not there"), std::string::npos) << screen;
    ExpectRgb(TextScreenPicture(screen, "Press a key or click to go on."), "the reason held");
    Nap(1000);
    ExpectRgb(TextScreenPicture(screen, "Press a key or click to go on."), "still held");
    if (round == 0) {
      Focus();
      ASSERT_EQ(x_.Tool({"xdotool", "key", "space"}), 0);
      Expect(twin.Load("back"), "the system back after the key");
    } else {
      ASSERT_EQ(x_.Tool({"xdotool", "windowactivate", "--sync", window_}), 0);
      ASSERT_EQ(x_.Tool({"xdotool", "key", "alt+F4"}), 0);
      EXPECT_EQ(vexdral_.Wait(20000), 0) << ReadFile(log_.file("vexdral.log"));
    }
  }
  EXPECT_EQ(ReadFile(home_ + "/textscreen").find("Press a key"), std::string::npos)
      << "the prompt is not kept";
}

// POV-Ray pauses after the trace (the form's default) and asks for a key:
// a key in VEXDRAL's window goes on as a click on POV-Ray's display does,
// without POV-Ray's word of a cancelled render, for the picture is whole.
// POV-Ray's display opens at the window's top left corner, clear of the
// bottom of the text screen where the question stands.
TEST_F(RealWindow, AKeyInTheWindowEndsPovRaysPauseWithoutACancel) {
  if (!OnPath("povray")) GTEST_SKIP() << "POV-Ray 3.7 (povray) is not installed";
  Headless headless;
  std::string log;
  ASSERT_TRUE(headless.Run(home_, FirstUseScript(headless), &log)) << log;
  WriteFile(home_ + "/drive_c/OBJECT.POV",
            "camera { location <0, 1, -4> look_at <0, 0.5, 0> }\r\n"
            "light_source { <4, 6, -4> color rgb 1 }\r\n"
            "sphere { <0, 1, 0>, 1 pigment { rgb <1, 0.2, 0.2> } }\r\n");
  Start({"--scale", "1"});
  Expect(headless.Load("main"), "the main screen");
  Click(kRunPov);
  const std::string pov = FindWindow({"--classname", "povray"});
  ASSERT_FALSE(pov.empty()) << "no display of POV-Ray's: " << ReadFile(log_.file("vexdral.log"));
  ASSERT_TRUE(PollUntil([&] {
    return ReadFile(log_.file("vexdral.log")).find("click the display to continue") !=
           std::string::npos;
  })) << ReadFile(log_.file("vexdral.log"));
  auto position = [this](const std::string& window) {
    std::string out;
    x_.Tool({"xdotool", "getwindowgeometry", "--shell", window}, &out);
    int x = -1, y = -1;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("X=", 0) == 0) x = std::atoi(line.c_str() + 2);
      if (line.rfind("Y=", 0) == 0) y = std::atoi(line.c_str() + 2);
    }
    return std::make_pair(x, y);
  };
  EXPECT_EQ(position(pov), position(window_)) << "POV-Ray's display at the window's corner";

  ASSERT_EQ(x_.Tool({"xdotool", "windowfocus", "--sync", window_}), 0);
  ASSERT_EQ(x_.Tool({"xdotool", "key", "--window", window_, "space"}), 0);
  EXPECT_TRUE(PollUntil([&] {
    std::string left;
    return x_.Tool({"xdotool", "search", "--classname", "povray"}, &left, 5000) != 0 || left.empty();
  })) << "POV-Ray's display stays after the key";
  EXPECT_TRUE(PollUntil([&] { return fs::exists(home_ + "/textscreen"); }));
  Click(kExit);
  EXPECT_EQ(Ended(), 0) << ReadFile(log_.file("vexdral.log"));
  const std::string said = ReadFile(log_.file("vexdral.log"));
  EXPECT_EQ(said.find("render cancel"), std::string::npos) << said;
  EXPECT_NE(said.find("POV-Ray finished"), std::string::npos) << said;
  EXPECT_EQ(ReadFile(home_ + "/textscreen").find("render cancel"), std::string::npos);
  EXPECT_EQ(said.find("POV-Ray was aborted"), std::string::npos) << said;
}

}  // namespace
