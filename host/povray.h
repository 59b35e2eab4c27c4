// POV-Ray behind "POVRAY.EXE": the switches of an option file, written for
// POV-Ray 1.0 and 2.0, handed to the installed POV-Ray 3.7 (`povray`).
//
// POV-Ray 3.7 stops at the first switch it does not know, so every switch goes
// through the table below: it passes as it stands, becomes its 3.7 form, or is
// left out; each change and each switch left out is said on the terminal and
// the text screen. DOS paths become host paths. The option file itself is
// never changed.
//
// POV-Ray works in a directory of its own (the home's "render"), never in
// one an option file names: it writes the picture there under a name of
// ours, and the finished picture is moved to where the form says. It runs
// under the user's POV-Ray file-access policy, enforced by the kernel
// (host/sandbox.h).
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
  std::string current_dir;  // host directory of the current DOS directory
  std::string render_dir;   // POV-Ray's own working directory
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
// making in its own directory: the same for the same picture on every run,
// so that a render continued with +C finds what an aborted one left there
// (POV-Ray's ".pov-state" file beside it).
std::string pov_work_name(const std::string& picture);

struct PovTranslation {
  std::vector<std::string> args;   // POV-Ray 3.7's arguments, in order
  std::vector<std::string> notes;  // one line for each switch changed or left out
  std::string error;               // not empty: POV-Ray cannot be run
  std::string picture;             // host path the picture must end up under ("" when none)
  std::string written;    // host path POV-Ray writes it to, in its own directory
  std::string directory;  // POV-Ray's working directory
  std::string scene;                   // host path of the scene file
  std::vector<std::string> libraries;  // host paths of the library directories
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
  // POV-Ray's working directory, made when missing; "render" beside the
  // settings file when not given.
  std::string render_dir;
  // Not empty: the picture goes here (a host path) instead of where the form
  // says, written under a work name of its own (a band of a picture that a
  // cluster renders in parts).
  std::string picture_to;
};

// A translation whose picture goes to `picture` (a host path) instead: POV-Ray
// writes it in its own directory under the work name of that picture.
void pov_place_elsewhere(PovTranslation* t, const std::string& picture);

// "POVRAY.EXE ARGS" in the current DOS directory: ARGS are option files (DOS
// paths) and switches. POV-Ray runs in its own directory, in the sandbox of
// the user's file-access policy (said once when the kernel has no Landlock,
// and POV-Ray then runs as it would by hand). POV-Ray shows its display and
// pauses only where the backend says someone sees a window of its own; a key
// in our window aborts the render when the switches ask for abort on a key
// press (+X) and is dropped otherwise. Returns POV-Ray's exit status (0 done,
// 1 error, 2 aborted; a non-zero one is reported), -1 when it could not be
// run.
int run_povray(const std::string& args, const PovrayRun& run);

}  // namespace host
