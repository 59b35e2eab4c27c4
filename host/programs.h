// Programs that a batch file starts, each as a child (host/child.h): the
// user's editor and the host programs of this machine, with the words of
// their batch line as arguments.
#pragma once

#include <string>
#include <vector>

#include "host/child.h"

namespace host {

// The words of a text, split at blanks and tabs.
std::vector<std::string> split_words(const std::string& text);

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
