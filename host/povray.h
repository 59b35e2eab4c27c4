// POV-Ray behind "POVRAY.EXE": the switches of an option file, written for
// POV-Ray 1.0 and 2.0, handed to the installed POV-Ray 3.7 (`povray`).
//
// POV-Ray 3.7 stops at the first switch it does not know, so every switch goes
// through the table below: it passes as it stands, becomes its 3.7 form, or is
// left out; each change and each switch left out is said on the terminal and
// the text screen. DOS paths become host paths. The option file itself is
// never changed.
//
// POV-Ray works in the directory the batch file's cd gives it (POV-Ray's own
// directory, C:\POV), so that what a scene writes by a relative name lands
// where the user looks. The picture is made in a private directory of the
// home under a name of ours and placed where the form says when POV-Ray is
// done, through the directory opened when the render started, never through
// a link. It runs under the user's POV-Ray file-access policy, enforced by
// the kernel (host/sandbox.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace host {

// What a switch's value must look like.
enum class PovValue {
  kNone,             // nothing after the key
  kWhole,            // digits
  kDecimal,          // digits with at most one point
  kOptionalDecimal,  // nothing, or a decimal
  kPath,             // a DOS path
  kAny,              // anything, or nothing
  kFormat,           // nothing, or a file type letter of POV-Ray 3.7 (and a bit depth)
  kDisplayCodes,     // at most two characters: display type and palette
};

// What becomes of a switch.
enum class PovAction {
  kPass,         // given to POV-Ray 3.7 as it stands
  // Given as they stand, and what the whole line decides by them:
  kWidth,        // +W: the picture's width (the end of a column window)
  kHeight,       // +H: the picture's height (the end of a row window)
  kNoPicture,    // -F: no picture is written (a +O is left out)
  kContinue,     // +C, -C: whether an aborted render is continued
  kDisplayOff,   // -D: a display switch is given (no -D is added)
  kScene,        // +I: the DOS path becomes a host path
  kOutput,       // +O: POV-Ray writes in its own directory; the picture ends
                 // up under the name the form shows
  kLibrary,      // +L: the DOS path becomes a host path
  kFormat,       // +F: passed; the system's own type (S), which POV-Ray 3.7
                 // has not on Linux, becomes PNG
  kFormatToPpm,  // +FD, +FR: formats POV-Ray 3.7 has no more: a PPM picture
  kThreshold,    // +A with a value: +A0 and the value, at most 1
  kLineStart,    // +S: the old line window: +SR, counted from 1
  kLineEnd,      // +E: +ER
  kRowStart,     // +SR: counted from 1
  kColStart,     // +SC: counted from 1
  kRowEnd,       // +ER: a first row of 1 written as a fraction
  kColEnd,       // +EC: likewise
  kDisplay,      // +D: -D when nobody would see POV-Ray's window; display
                 // codes that are not letters or digits, which POV-Ray 3.7
                 // refuses, are left out of it
  kPause,        // +P: -P likewise (the pause waits for a key in that window)
  kAbortOnKey,   // +X, -X: passed; a key in our window then aborts the render
  kDrop,         // no such switch in POV-Ray 3.7: left out
};

struct PovSwitch {
  char sign;        // '+' or '-'
  const char* key;  // the letters after the sign, matched in any case, longest first
  PovValue value;
  PovAction action;
  const char* why;  // said with a change or a switch left out
};

// Every switch the system writes into an option file, and what becomes of it.
const std::vector<PovSwitch>& pov_switch_table();

// The machine around one render.
struct PovPlace {
  // POV-Ray may show its display window, and someone is there to see it and
  // to answer its pause (the backend's answer).
  bool show_window = false;
  std::string current_dir;  // host directory of the current DOS directory: POV-Ray's "."
  std::string picture_dir;  // the private directory the picture is made in
  // Host path of a DOS path ("" when it cannot be reached); dos_host_path
  // when not set.
  std::function<std::string(const std::string&)> host_path;
  // Where the picture named by a DOS path goes; pov_picture_path when not set.
  std::function<std::string(const std::string&, std::string* refused)> picture_path;
};

// The host path a picture named by a DOS path is moved to, written as
// dos_write_path writes. "" when it cannot be reached, or when it is refused:
// then *refused says why (a directory instead of a file; a directory that
// lies outside the mount of its drive).
std::string pov_picture_path(const std::string& dos, std::string* refused);

// The name (without extension) under which POV-Ray writes a picture in the
// making: the same for the same picture on every run, so that a render
// continued with +C finds the state file (".pov-state") an aborted one left.
// It is made in a new private directory each time, so nobody can put
// anything in its place beforehand.
std::string pov_work_name(const std::string& picture);

struct PovTranslation {
  std::vector<std::string> args;   // POV-Ray 3.7's arguments, in order
  std::vector<std::string> notes;  // one line for each switch changed or left out
  std::string error;               // not empty: POV-Ray cannot be run
  std::string picture;             // host path the picture must end up under ("" when none)
  std::string picture_dos;         // the same as the option file names it (a DOS path)
  std::string written;    // host path POV-Ray writes it to, in the private directory
  std::string directory;  // POV-Ray's working directory
  std::string scene;                   // host path of the scene file
  std::string scene_dos;               // the same as the option file names it
  std::vector<std::string> libraries;  // host paths of the library directories
  std::vector<std::string> libraries_dos;  // the same as the option file names them
  bool continue_trace = false;  // +C: an aborted render is continued
  bool abort_on_key = false;    // +X: a key press aborts the render (POV-Ray's default: off)
};

// The switches of an option file's text: its words, at blanks and line ends.
std::vector<std::string> pov_option_words(const std::string& text);

// The POV-Ray 3.7 form of a list of switches.
PovTranslation pov_translate(const std::vector<std::string>& switches, const PovPlace& place);

// The shared files of an installed POV-Ray 3.7 (%INSTALLDIR% of its
// povray.conf), its include files ("" when none are found), and its system
// configuration directory (POVCONFDIR).
std::string pov_install_dir(const std::string& program);
std::string pov_include_dir(const std::string& program);
std::string pov_conf_dir(const std::string& program);

// The settings file every render starts from (given as POVINI, so that no
// other povray.ini counts).
std::string pov_ini_text(const std::string& include_dir);

struct PovrayRun {
  std::string ini_path;            // where the settings file is written
  std::string program = "povray";  // looked up on $PATH
  // The home's directory for renders, made when missing ("render" beside the
  // settings file when not given): each render makes a private directory in
  // it for its picture in the making and POV-Ray's temporary files, removed
  // when it ends; the state file of an aborted render waits there for +C.
  std::string render_dir;
  // Not empty: the picture goes here (a host path, its directory opened
  // without following a link) instead of where the form says: a band of a
  // picture that a cluster renders in parts.
  std::string picture_to;
};

// The switches of "POVRAY.EXE ARGS": those of each option file named (a DOS
// path) and those on the line, in order. false, with the option file in
// *unopened, when one cannot be opened.
bool pov_line_switches(const std::string& args, std::vector<std::string>* switches,
                       std::string* unopened);

// "POVRAY.EXE ARGS" in the current DOS directory, which is POV-Ray's working
// directory: ARGS are option files (DOS paths) and switches. POV-Ray runs in
// the sandbox of the user's file-access policy (said once when the kernel
// has no Landlock, and POV-Ray then runs as it would by hand), with a
// private temporary directory, and ends when this process ends. POV-Ray
// shows its display and pauses only where the backend says someone sees a
// window of its own; a key in our window aborts the render when the switches
// ask for abort on a key press (+X) and is dropped otherwise. Returns
// POV-Ray's exit status (0 done, 1 error, kPovAborted; a non-zero one is
// reported), -1 when it could not be run, kPovPictureNotPlaced when it
// rendered but the picture could not be put in its place (said, with where it
// stays).
int run_povray(const std::string& args, const PovrayRun& run);

// POV-Ray's status for a render aborted at the user's wish (a key, its own
// window closed).
constexpr int kPovAborted = 2;
// run_povray: POV-Ray rendered, but the picture stays in POV-Ray's directory.
constexpr int kPovPictureNotPlaced = -2;

// Removes the private directories of renders that are over (left by a
// process that was killed), keeping those of renders still running.
void pov_remove_stale_runs(const std::string& render_dir);

}  // namespace host
