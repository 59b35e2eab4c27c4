// The switches of an option file, written for POV-Ray 1.0 and 2.0, in the
// form POV-Ray 3.7 takes them.
//
// POV-Ray 3.7 stops at the first switch it does not know, so every switch goes
// through the table below, which decides what becomes of it: it passes as it
// stands, becomes its 3.7 form, or is left out; each change and each switch
// left out is said. DOS paths become host paths. The option file itself is
// never changed.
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

}  // namespace host
