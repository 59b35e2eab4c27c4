/*
 * Runs the program's code on a scripted machine, so that tests can click, type and look at the
 * screen without a display or real waiting. Tests queue actions on a timeline, and when the code
 * under test waits or sleeps, the simulated clock moves on and the actions that are due run from
 * inside that call. SystemTest puts such a backend under freshly built globals and checks before
 * letting it go that the queued actions ran. The remaining helpers change the process for the
 * length of a scope, run programs, or read and compare files and pictures of the shared
 * framebuffer.
 */
#include "tests/support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "backends/png.h"
#include "mouse/mouse.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "platform/mousedrv.h"
#include "screen/tdisplay.h"
#include "shell/system_state.h"
#include "shell/vexdral.h"

// posix_spawn takes the environment as an argument. Handing on this one lets a child see what
// EnvAs has set.
extern char** environ;

namespace testsupport {

void TimelineBackend::At(uint64_t t, std::function<void()> action) {
  Schedule(t, std::move(action), true);
}

void TimelineBackend::Schedule(uint64_t t, std::function<void()> action, bool must_run) {
  // Keeps the actions not yet run in order of time, and those of equal time in the order they were
  // scheduled. The search starts at next_, so an action for a time already past goes to the front
  // of the waiting ones and runs at the next Deliver.
  auto pos = std::upper_bound(events_.begin() + static_cast<long>(next_), events_.end(), t,
                              [](uint64_t v, const Event& e) { return v < e.at; });
  events_.insert(pos, Event{t, std::move(action), must_run});
}

std::string TimelineBackend::NotRun() const {
  size_t count = 0;
  uint64_t first = 0;
  // The waiting events are sorted, so the first one that counts is also the earliest.
  for (size_t i = next_; i < events_.size(); i++) {
    if (!events_[i].must_run) continue;
    if (count++ == 0) first = events_[i].at;
  }
  if (count == 0) return "";
  return std::to_string(count) + " scheduled action(s) did not run, the first due at " +
         std::to_string(first) + " ms (the clock is at " + std::to_string(clock) + " ms)";
}

// Returns how many actions were given up; after it NotRun has nothing to report.
size_t TimelineBackend::DropPending() {
  size_t dropped = 0;
  for (size_t i = next_; i < events_.size(); i++) {
    // The release of a click stays: the button is let go as it was meant to.
    if (!events_[i].must_run) continue;
    dropped++;
    // Kept as nothing at its time, so that the clock's end of input stays.
    events_[i] = Event{events_[i].at, [] {}, false};
  }
  return dropped;
}

void TimelineBackend::AtTurn(int n, std::function<void()> action) {
  // Counts from the present turn: with turns_ at 5, n = 1 runs in turn 6. Turn increments before
  // it compares, so n starts at 1.
  at_turns_.emplace_back(turns_ + static_cast<uint64_t>(n), std::move(action));
}

void TimelineBackend::Turn() {
  ++turns_;
  for (size_t i = 0; i < at_turns_.size();) {
    if (at_turns_[i].first != turns_) {
      ++i;
      continue;
    }
    // The action is taken out of the list before it runs, because it may call AtTurn and so move
    // the vector's storage. The index stays put, as the next entry has slid into its place.
    auto action = std::move(at_turns_[i].second);
    at_turns_.erase(at_turns_.begin() + static_cast<long>(i));
    action();
  }
}

// Gives the program a turn without moving the clock, so just the actions already due are
// delivered.
void TimelineBackend::pump() {
  Turn();
  Deliver();
}

void TimelineBackend::Click(uint64_t t, int x, int y, int button) {
  At(t, [=] {
    platform::mouse_input_move(x, y);
    platform::mouse_input_button(button, true);
  });
  // The release need not run: code that acts on the press may return within these 50 ms, and that
  // must not count as a forgotten action.
  Schedule(t + 50, [=] { platform::mouse_input_button(button, false); }, false);
}

void TimelineBackend::ClickStep(int x, int y, int button) {
  Click(step_, x, y, button);
  step_ += 400;
}

void TimelineBackend::KeysStep(const std::string& text) {
  for (char ch : text) {
    // The cast keeps codes above 127 positive where char is signed: 0x84 arrives as 132, not as
    // -124.
    At(step_, [ch] { platform::key_input(static_cast<unsigned char>(ch)); });
    step_ += 30;
  }
  // Four characters started at 1000 arrive at 1000, 1030, 1060 and 1090, and the next step begins
  // at 1520.
  step_ += 400;
}

void TimelineBackend::DragStep(int x1, int y1, int x2, int y2) {
  At(step_, [=] {
    platform::mouse_input_move(x1, y1);
    platform::mouse_input_button(0, true);
  });
  At(step_ + 300, [=] { platform::mouse_input_move(x2, y2); });
  // Unlike the release of a click, this one must run, since the end of the drag is part of what is
  // tested.
  At(step_ + 400, [] { platform::mouse_input_button(0, false); });
  step_ += 800;
}

void TimelineBackend::DoubleClickStep(int x, int y) {
  Click(step_, x, y);
  // The first click is released after 50 ms, so the button is up again when the second press comes
  // at 100.
  Click(step_ + 100, x, y);
  step_ += 500;
}

void TimelineBackend::ActionStep(std::function<void()> action) {
  // The extra 300 ms let the step before take effect: after a click at 1000 the action looks at
  // the screen at 1700.
  At(step_ + 300, std::move(action));
  step_ += 400;
}

void TimelineBackend::Deliver() {
  while (next_ < events_.size() && events_[next_].at <= clock) {
    auto action = events_[next_].action;
    // Advanced before the action runs, since the action may itself wait and come back into
    // Deliver, which would otherwise run it again. It is a copy for a similar reason: scheduling
    // from inside it can move the vector.
    next_++;
    action();
  }
}

void TimelineBackend::wait(uint64_t until) {
  uint64_t last = events_.empty() ? 0 : events_.back().at;
  // With the input used up and more than 5 seconds gone since the last event, the code would wait
  // forever. The exception breaks that loop: with the last event at 1000, the first wait at 6001
  // or later throws.
  if (next_ >= events_.size() && clock > last + 5000) throw platform::ExitRequest{99};
  Turn();
  clock = WaitEnd(clock, until);
  Deliver();
}

void TimelineBackend::sleep(unsigned ms) {
  // Goes millisecond by millisecond, so that an action due in the middle sees its own time on the
  // clock: a sleep of 250 from 600 delivers a release at exactly 650.
  for (unsigned i = 0; i < ms; i++) {
    clock++;
    Deliver();
  }
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vexdral-test-XXXXXX").string();
  // mkdtemp writes the final name over the X characters, so it needs a writable buffer with its
  // own terminating zero.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  char* made = mkdtemp(buf.data());
  if (made == nullptr) std::abort();
  path_ = made;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The form with an error code does not throw when a file cannot be removed, which a destructor
  // must not do.
  std::filesystem::remove_all(path_, ec);
}

// Sets a variable for the length of a scope, or unsets it when value is null. had_ keeps a
// variable that was empty apart from one that did not exist. The name is kept as a pointer, so its
// string has to outlive the object.
EnvAs::EnvAs(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    old_ = old;
    had_ = true;
  }
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

EnvAs::~EnvAs() {
  if (had_) {
    setenv(name_, old_.c_str(), 1);
  } else {
    unsetenv(name_);
  }
}

// The old input is duplicated before descriptor 0 is replaced. The caller still owns fd and closes
// it.
StdinAs::StdinAs(int fd) : saved_(dup(0)) { dup2(fd, 0); }

StdinAs::~StdinAs() {
  dup2(saved_, 0);
  close(saved_);
}

// Imitates a full disk with the limit on file size. Writing beyond it raises SIGXFSZ, which ends
// the process by default; with the signal ignored, write fails with an error instead. The limit
// itself changes in Fill.
FullDisk::FullDisk() {
  getrlimit(RLIMIT_FSIZE, &old_limit_);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old_action_);
}

FullDisk::~FullDisk() {
  setrlimit(RLIMIT_FSIZE, &old_limit_);
  sigaction(SIGXFSZ, &old_action_, nullptr);
}

void FullDisk::Fill(unsigned long bytes) {
  rlimit limit = old_limit_;
  // Only the soft limit is lowered. Raising it again up to the untouched hard limit needs no
  // privilege, so the destructor can undo this.
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

namespace {

// Turns the effective CAP_DAC_OVERRIDE of this thread on or off; whether it
// was on before.
bool DacOverride(bool on) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  // Version 3 of the interface splits the 64 capabilities over two words, so the kernel expects
  // two elements. CAP_DAC_OVERRIDE is number 1 and lies in the first.
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  const unsigned bit = 1u << CAP_DAC_OVERRIDE;
  const bool was = (data[0].effective & bit) != 0;
  // A capability can become effective only if it is permitted; otherwise capset would refuse the
  // whole change.
  if (on && (data[0].permitted & bit) != 0) {
    data[0].effective |= bit;
  } else if (!on) {
    data[0].effective &= ~bit;
  }
  syscall(SYS_capset, &header, data);
  return was;
}

}  // namespace

ReadOnlyDir::ReadOnlyDir(std::string path) : path_(std::move(path)) {
  struct stat st {};
  if (stat(path_.c_str(), &st) == 0) old_mode_ = st.st_mode & 07777;
  chmod(path_.c_str(), 0555);
  // A process with this capability, such as one run by root, may write in spite of mode 0555, so
  // the mode alone would not make the directory read-only.
  had_override_ = DacOverride(false);
}

ReadOnlyDir::~ReadOnlyDir() {
  if (had_override_) DacOverride(true);
  chmod(path_.c_str(), old_mode_);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

// A copy, one byte per pixel and row after row, so later drawing leaves it alone. Pixel (x, y) is
// at y * kScreenWidth + x.
std::vector<uint8_t> Pixels() {
  const uint8_t* fb = platform::framebuffer();
  return std::vector<uint8_t>(fb, fb + platform::kScreenWidth * platform::kScreenHeight);
}

int PixelAt(int x, int y) { return platform::framebuffer()[y * platform::kScreenWidth + x]; }

// Tells whether shot shows text at (x, y) in colour fg. The text is drawn for a moment on the live
// screen, white on black, as a stencil for the comparison, and the covered pixels are then put
// back. The current colour and fill style stay changed.
bool ShowsText(const std::vector<uint8_t>& shot, int x, int y, const char* text, int fg) {
  const int w = 8 * static_cast<int>(std::strlen(text));
  if (shot.size() != 640u * 480u || x < 0 || y < 0 || x + w > 640 || y + 8 > 480) return false;
  std::vector<uint8_t> saved;
  for (int yy = y; yy < y + 8; yy++)
    for (int xx = x; xx < x + w; xx++) saved.push_back(static_cast<uint8_t>(PixelAt(xx, yy)));
  platform::setfillstyle(platform::SOLID_FILL, 0);
  platform::bar(x, y, x + w - 1, y + 7);
  platform::setcolor(15);
  platform::outtextxy(x, y, text);
  bool shown = true;
  std::size_t i = 0;
  for (int yy = y; yy < y + 8; yy++) {
    for (int xx = x; xx < x + w; xx++, i++) {
      // Holds both ways: each pixel of a letter must be fg in the shot and each pixel around it
      // must not. A mismatch does not leave the loop, because the remaining pixels still have to
      // be restored.
      if ((PixelAt(xx, yy) == 15) != (shot[yy * 640 + xx] == fg)) shown = false;
      platform::putpixel(xx, yy, saved[i]);
    }
  }
  return shown;
}

// args[0] must be a path, since posix_spawn does not search PATH. Returns the exit status, 0 to
// 255, or -1 when the program could not be started or was ended by a signal.
int RunProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunQuietly(const std::vector<std::string>& args, const std::string& out,
               const std::string& err) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both files are opened for the child alone, so the output of the test itself goes on as before.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::pair<int, int> TargaSize(const std::string& data) {
  if (data.size() < 18) return {-1, -1};
  auto word = [&](int at) {
    // Low byte first: 0x80 0x02 gives 0x80 + 0x02 * 256 = 640. The casts stop bytes from 0x80 up
    // from being extended as negative numbers.
    return static_cast<unsigned char>(data[at]) | static_cast<unsigned char>(data[at + 1]) << 8;
  };
  return {word(12), word(14)};
}

std::string TwoBlankLines(int n) {
  // Each of the n lines holds two blanks; n = 0 gives an empty string.
  std::string s;
  for (int i = 0; i < n; ++i) s += "  \r\n";
  return s;
}

// Builds the listing expected of a file window: directories before files, each group in the order
// the search finds them. A directory with a dot in its name gets a backslash, so SUB becomes <SUB>
// and .. becomes <..\>.
std::vector<std::string> WindowListing(const std::string& dir) {
  std::vector<std::string> dirs, files;
  platform::ffblk ff;
  const std::string mask = dir + "\\*.*";
  for (int done = platform::dos_findfirst(mask.c_str(), &ff, platform::FA_DIREC); done == 0;
       done = platform::dos_findnext(&ff)) {
    const std::string name = ff.ff_name;
    if (ff.ff_attrib & platform::FA_DIREC)
      dirs.push_back("<" + name + (name.find('.') != std::string::npos ? "\\" : "") + ">");
    else
      files.push_back(name);
  }
  dirs.insert(dirs.end(), files.begin(), files.end());
  return dirs;
}

DirOutsideTmp::DirOutsideTmp() {
  char name[] = "/var/tmp/vexdral-test-XXXXXX";
  if (mkdtemp(name)) path_ = name;
}

DirOutsideTmp::~DirOutsideTmp() {
  std::error_code ec;
  // The path stays empty when no directory could be made, and then there is nothing to remove.
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

void SnapForLook(const std::string& name) {
  const char* dir = std::getenv("VEXDRAL_TEST_SNAPS");
  // Without the variable, or with an empty one, no picture is written, so calls can stay in the
  // tests.
  if (dir == nullptr || *dir == '\0') return;
  backends::write_png_indexed(std::string(dir) + "/" + name + ".png", platform::framebuffer(),
                              platform::kScreenWidth, platform::kScreenHeight, nullptr);
}

bool PopupAt(int x, int y) {
  // Follows the diagonal from the corner inwards: white edge, light inner frame, then the face.
  return PixelAt(x, y) == 15 && PixelAt(x + 1, y + 1) == Display.MColor3 &&
         PixelAt(x + 3, y + 3) == Display.MColor2;
}

std::vector<uint8_t> Region(const std::vector<uint8_t>& screen, int l, int t, int r, int b) {
  std::vector<uint8_t> out;
  // Right and bottom edges are included, so l = 10 and r = 12 give three columns. There is no
  // clipping; the rectangle has to lie on the screen.
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) out.push_back(screen[y * platform::kScreenWidth + x]);
  return out;
}

void DrawNameDialogParts(const char* status) {
  platform::setcolor(Display.MColor4);
  platform::line(203, 152, 455, 152);
  platform::line(203, 202, 455, 202);
  platform::setfillstyle(platform::SOLID_FILL, Display.MColor2);
  platform::bar(331, 182, 429, 194);
  Display.ShowButton(237, 215, 70, 20, "O.K.");
  Display.ShowButton(350, 215, 70, 20, "CANCEL");
  Display.BorderBox(329, 179, 431, 196, 7, 8);
  Display.StatusLine(status);
}

int DifferingOutsideStatusLine(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int differing = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const int x = static_cast<int>(i % platform::kScreenWidth);
    const int y = static_cast<int>(i / platform::kScreenWidth);
    // The excluded rectangle is the text field of the status line, so two pictures may differ in
    // their message alone and still count as equal.
    if (a[i] != b[i] && !(x >= 114 && x <= 628 && y >= 449 && y <= 467)) ++differing;
  }
  return differing;
}

std::string OptionFileText(const std::string& line) {
  std::string s = " " + line + "  \r\n";
  for (int i = 0; i < 10; i++) s += "  \r\n";
  return s;
}

// Used before and after tests, so that no drive or text of one test reaches the next.
void FreshMachine() {
  platform::reset_machine();
  platform::dos_unmount_all();
  platform::textscreen_clear();
}

std::string Cwd() {
  char buf[100];
  return platform::dos_getcwd(buf, sizeof buf) ? buf : "(none)";
}

void HomeDrive::Mount(std::initializer_list<const char*> dirs) {
  platform::dos_unmount_all();
  std::error_code ec;
  // Empties the host directory while no drive is mounted on it, so each Mount starts with a bare
  // C:.
  for (const auto& e : std::filesystem::directory_iterator(path(), ec)) std::filesystem::remove_all(e.path(), ec);
  platform::dos_mount('C', path());
  // Directories are made in the given order, so a parent has to come before its children.
  for (const char* dir : dirs) EXPECT_EQ(platform::dos_mkdir(dir), 0) << dir;
}

void HomeDriveTest::SetUp() {
  FreshMachine();
  home_.Mount();
}

void HomeDriveTest::TearDown() { FreshMachine(); }

void SystemTest::FreshSystem() {
  if (backend_ != nullptr) {
    // Checked before the backend is replaced, as its list of actions goes with it.
    EXPECT_EQ(backend_->NotRun(), "") << "every action a test schedules runs";
  }
  DestroyGlobals();  // of an earlier start; nothing when there is none
  backend_ = FreshMachineOn<TimelineBackend>();
  BuildGlobals();
  mouse.Enable();
  Display.StartDisplayMode();
  // Comes last, so that a fixture can already draw and schedule input.
  SetUpFixture();
}

void SystemTest::TearDown() {
  if (backend_ != nullptr) {
    EXPECT_EQ(backend_->NotRun(), "") << "every action a test schedules runs";
  }
  DestroyGlobals();
  FreshMachine();
  // The backend is detached last, so the globals and the machine are taken down while it is still
  // in place.
  platform::set_backend(nullptr);
}

}  // namespace testsupport
