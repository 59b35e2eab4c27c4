// The DOS machine's state: one object, reached through machine(). The calls
// the system makes (graphics.h, console.h, mousedrv.h, dos.h, backend.h) are
// a thin facade over it; each source file of the platform works on its own
// part. Not for the system, the backends or the host: they use the calls.
//
//   Machine
//   ├─ station   the backend that presents the machine, the quit hook, the
//   │            clock's start                               (backend.cpp)
//   ├─ graphics  framebuffer, graphics mode, drawing and text settings,
//   │            the last error                              (graphics.cpp)
//   ├─ console   keyboard queue and shift state; the 80 x 25 text screen
//   │            and its cursor                              (console.cpp)
//   ├─ mouse     the mouse driver: presence, pointer, buttons and their
//   │            counts, ranges, ratios, shape, handler      (mousedrv.cpp)
//   ├─ dos       the drives (mount and current directory of each), the
//   │            current drive, open directory searches      (dos.cpp)
//   └─ names     the cache of host directories' 8.3 names and the table
//                of names remembered across runs   (dos_names.cpp, dos_nametable.cpp)
//
// Machine::reset (reset_machine in machine.h) says what a new DOS process
// finds and what it keeps.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/graphics.h"
#include "platform/mousedrv.h"

namespace platform {

// What presents the machine and where time comes from.
struct Station {
  std::unique_ptr<Backend> backend;
  bool close_asked = false;          // the window was closed; not taken yet
  std::string start_batch_written;  // START.BAT's DOS path, written and not taken yet
  // The clock without a backend counts from here.
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  // Waits for input (idle_poll): the earliest deadline the system asked for,
  // how often one was reached and how often input came, and for each poll
  // site what had happened when it last found nothing (0: never).
  uint64_t deadline = kNoDeadline;
  uint64_t deadlines_reached = 0;
  uint64_t inputs = 0;
  uint64_t empty_at[kPollSites] = {};
  unsigned spins = 0;  // empty polls in a row that did not wait
};

struct GraphicsState {
  // Rows start on cache lines (a row is ten of them).
  alignas(64) uint8_t fb[kScreenWidth * kScreenHeight] = {};
  uint64_t generation = 0;
  ScreenRect damage;  // changed since a presenter last asked
  bool in_graph_mode = false;
  bool initialized = false;  // initgraph succeeded since the last reset
  int result = grOk;
  int failed_code = grOk;     // code of the last failed start ...
  std::string failed_reason;  // ... and the backend's reason for it
  int color = WHITE;
  int bkcolor = BLACK;
  int fill_pattern = SOLID_FILL;
  int fill_color = WHITE;
  int cx = 0;
  int cy = 0;
  int font = DEFAULT_FONT;
  int direction = HORIZ_DIR;
  int charsize = 1;
  int multx = 1, divx = 1, multy = 1, divy = 1;
  int horiz = LEFT_TEXT;
  int vert = TOP_TEXT;
  bool stroked_enabled = true;
  // Storage of the texts grapherrormsg returns: a few in turn, so that two
  // texts asked for in one expression are both intact.
  std::string messages[4];
  unsigned next_message = 0;

  // Text mode, a black screen, no graphics mode entered yet, the defaults.
  void reset();
};

struct ConsoleState {
  static constexpr int kCells = kTextCols * kTextRows;
  static constexpr uint8_t kDefaultAttr = 7;

  std::deque<int> keys;
  int pending_scan = -1;  // second half of an extended key, or -1
  int shift = 0;
  uint8_t cells[kCells * 2];
  int col = 0, row = 0;  // cursor, 0-based
  uint8_t attr = kDefaultAttr;
  uint64_t generation = 1;

  ConsoleState() { clear_screen(); }
  // Blank cells in the default attribute, the cursor at the top left.
  void clear_screen();
  // No key waiting, no shift key held, the default attribute.
  void reset_keyboard();
};

struct MouseButtonCounts {
  unsigned presses = 0, releases = 0;
  int press_x = 0, press_y = 0;
  int release_x = 0, release_y = 0;
};

struct MouseDriverState {
  static constexpr int kButtonSlots = 3;

  bool present = true;  // the hardware: a reset keeps it
  int show = -1;        // the pointer is visible at 0
  int x = 320, y = 240;
  int min_x = 0, max_x = 639, min_y = 0, max_y = 479;
  unsigned buttons = 0;  // bit 0 left, 1 right, 2 middle
  MouseButtonCounts counts[kButtonSlots];
  int ratio_x = 8, ratio_y = 16;  // mickeys per 8 pixels
  long acc_x = 0, acc_y = 0;      // pixels * ratio not yet turned into mickeys
  long mickeys_x = 0, mickeys_y = 0;
  bool have_input = false;  // the last position the input side reported
  int input_x = 0, input_y = 0;
  int threshold = 64;
  std::array<uint16_t, 32> image{};
  int hot_x = 1, hot_y = 1;
  uint16_t handler_mask = 0, handler_seg = 0, handler_off = 0;
  MouseRegs handler_regs;
  std::vector<MouseHandlerProc> handlers;  // far addresses 1..n in kHandlerSegment
  uint64_t generation = 1;

  MouseDriverState() { reset_driver(); }
  // What service 0 leaves: the driver's own settings back to their start;
  // the buttons held and the presence of a mouse are the hardware's.
  void reset_driver();
  // Power-on: the driver reset, no button held, no input seen, no handler
  // known. Whether there is a mouse stays.
  void power_on();
};

namespace dosfs {

// A drive: its mount and its current directory.
struct Drive {
  std::string root;                   // host directory; "" when not mounted
  std::vector<std::string> cwd_host;  // current directory: host names below the root
  std::vector<std::string> cwd_dos;   // the same as DOS names
};

// A directory search between find-first and its last find-next.
struct Search {
  std::shared_ptr<const Listing> listing;
  std::string dir;       // host directory searched
  char mask[11] = {};    // the mask spread over 8 + 3 places
  int attrib = 0;
  int dots = 0;          // how many of ".", ".." are still to come
  std::size_t next = 0;  // next entry of the listing
};

// A listing kept with the directory's identity and change time.
struct CachedListing {
  std::shared_ptr<const Listing> listing;
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
  timespec ctime{};
  off_t size = 0;
  bool settled = false;  // read well after its last change
  uint64_t last_use = 0;
};

}  // namespace dosfs

struct DosState {
  dosfs::Drive drives[kMaxDrives];
  int current = 2;  // C
  std::map<int, dosfs::Search> searches;
  int next_handle = 1;

  // DOS starts on the drives mounted: every drive at its root, C: current
  // (or the first drive mounted when there is no C:).
  void restart();
};

struct NameCache {
  std::unordered_map<std::string, dosfs::CachedListing> dirs;
  uint64_t use_counter = 0;
  dosfs::NameTable table;  // the names remembered across runs
  // When the host file at a path came into being, in nanoseconds (-1: not
  // known), for telling which of two case twins came first. Empty: the file
  // system's birth time. Tests hand out times of their own here (until
  // reset_machine).
  std::function<int64_t(const std::string& path)> birth_time;
};

class Machine {
 public:
  Station station;
  GraphicsState graphics;
  ConsoleState console;
  MouseDriverState mouse;
  DosState dos;
  NameCache names;

  // A new DOS process starts on a fresh machine (see reset_machine).
  void reset();
};

namespace detail {
extern Machine g_machine;
}

// The one machine.
constexpr Machine& machine() { return detail::g_machine; }

}  // namespace platform
