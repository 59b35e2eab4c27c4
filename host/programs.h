// Programs that a batch file starts: child processes with an argument vector
// (never through a shell), their output passed on to the terminal and, without
// control sequences, into the text screen; the user's editor; host programs.
#pragma once

#include <csignal>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace host {

// Takes a program's output apart for the text screen: terminal control
// sequences (ESC [ ... final, ESC ] ... BEL or ESC \, ESC ( B, ESC and one
// character) are dropped, and so are other control characters except line
// feed, carriage return, backspace and tab, which the text screen handles as
// a terminal does. A sequence cut between two calls is followed across them.
class OutputFilter {
 public:
  std::string feed(const char* data, std::size_t length);

 private:
  enum class State { kText, kEscape, kCsi, kString, kStringEscape, kCharset };
  State state_ = State::kText;
};

// The words of a text, split at blanks and tabs.
std::vector<std::string> split_words(const std::string& text);

// The full path of a program: a name holding a slash as it is, otherwise the
// first executable file of that name in the directories of $PATH. "" when
// there is none.
std::string find_program(const std::string& name);

// How long a child asked to stop by an interrupt has before it is
// terminated, and then before it is killed.
constexpr int kStopGraceMs = 5000;
constexpr int kKillGraceMs = 2000;

// One child process.
struct ChildRun {
  std::string program;            // full path of the executable
  std::vector<std::string> args;  // the argument vector, argv[0] first
  std::string directory;          // working directory; "" keeps ours
  // Environment variables to set (or replace) for the child.
  std::vector<std::pair<std::string, std::string>> environment;
  // true: standard output and standard error come through pipes, are passed
  // on to ours as they come and, filtered, written into the text screen.
  // false: the child shares our terminal (standard input and output).
  bool capture = true;
  // true (with capture): the output goes to on_line alone, neither to our
  // streams nor to the text screen (a tool whose answer is read, not shown).
  bool quiet = false;
  // true: a key typed into the window interrupts the child (SIGINT, as a
  // Ctrl-C would). Otherwise keys typed while it runs are dropped.
  bool keys_interrupt = false;
  // Each whole line of the filtered output, without its line end.
  std::function<void(const std::string& line)> on_line;
  // Output after which a key typed into the window interrupts the child even
  // without keys_interrupt: it only waits for a key then (POV-Ray's pause
  // after a finished trace, whose picture is written).
  std::string key_ends_after;
  // Once such a key has interrupted it, lines of its output holding this
  // text are not passed on (what it says about an interrupt it was asked for).
  std::string quiet_after_key;
  // Runs in the child between fork and exec, where only async-signal-safe
  // calls may be made (a sandbox is entered there); a non-zero return, an
  // errno value, stops the start.
  int (*before_exec)(const void* context) = nullptr;
  const void* before_exec_context = nullptr;
  // The signal the child gets when this process ends, however it ends (a
  // crash, kill -9): no program goes on without the one that started it. 0:
  // none.
  int death_signal = SIGTERM;
  // How long the child, once interrupted because the window closed, has
  // before it is terminated, and then before it is killed (tests shorten them).
  int stop_grace_ms = kStopGraceMs;
  int kill_grace_ms = kKillGraceMs;
};

struct ChildStatus {
  bool started = false;
  int exit_status = -1;  // when it exited
  int signal = 0;        // when a signal ended it
  std::string error;     // why it could not be started
  bool interrupted = false;  // it was asked to stop (a key, or the window closed)
  bool closed = false;       // the window was closed while it ran
};

// Runs a child to its end. While it runs the backend is pumped, so a window
// stays alive and shows the text screen as the output comes. Closing the
// window asks the child to stop: an interrupt (SIGINT, so that POV-Ray ends
// cleanly and keeps what it rendered), SIGTERM after its stop_grace_ms,
// SIGKILL after its kill_grace_ms more. Keys and clicks made while it runs
// never reach the system afterwards: they are dropped when it ends.
ChildStatus run_child(const ChildRun& run);

// Whether the window was closed while a program ran since the last ask (the
// cycle then ends); asking forgets it.
bool take_close_request();

// A line of the platform's own (a message about a program): to the terminal
// and the text screen.
void say_line(const std::string& text);

// The host directory of the current DOS directory ("" when it has none).
std::string current_host_directory();

// Whether a program name (a path or a bare name) is an editor that opens a
// window of its own (gedit, kate, mousepad, gvim, ...): such an editor needs
// no terminal.
bool is_window_editor(const std::string& program);

// "Edit FILE": the user's editor ($VISUAL, else $EDITOR, else `editor`; its
// words are split at blanks) on the host path of FILE, a DOS path. Where it
// runs:
//   - nowhere when the backend says nobody is there (a headless run): said;
//   - a window editor directly, when a window can be shown;
//   - in the terminal this program was started from, when there is one;
//   - else in a terminal emulator, `$TERMINAL -e EDITOR FILE` (or
//     x-terminal-emulator), when a window can be shown;
//   - else nowhere, and it says so.
// An editor that ends with an error or by a signal is told in one line.
// Returns the editor's exit status (128 + the signal for one that a signal
// ended), -1 when it did not run.
int run_editor(const std::string& args);

// An argument of a batch line as a host program gets it. A word written as
// a DOS path (a drive letter and a colon first, or a backslash in it:
// "C:\POV\X.POV", "..\DATA", ".\X.TXT", "C:X.TXT"), whole or after an
// option prefix (one or two of "-", "+", "/", then letters and perhaps "=":
// "-i", "/x", "--file="), that names an existing file or directory, absolute
// or relative to the current DOS directory, has that path turned into its
// host path; the shortest prefix that leaves such a path wins. A plain word
// ("-v", "X.TXT") stays as written, also when a file of that name is there.
// A path that climbs with ".." above the root of its drive, that leads
// through a link out of its drive's mount, that holds a "/", or that names
// nothing, stays as written too. The words go to the program as an argument
// vector, never through a shell.
std::string host_argument(const std::string& word);

// A host program found at a DOS path, with the rest of its batch line as
// arguments split at blanks (each one through host_argument), in the host
// directory of the current DOS directory. Returns its exit status, -1 when it
// could not be started; either, and a status other than 0, is said on the
// terminal and in the text screen.
int run_host_program(const std::string& dos_path, const std::string& args);

}  // namespace host
