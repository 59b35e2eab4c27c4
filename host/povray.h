// POV-Ray behind "POVRAY.EXE": the switches of an option file, written for
// POV-Ray 1.0 and 2.0, handed to the installed POV-Ray 3.7 (`povray`) in
// their 3.7 form (host/pov_switches.h); what they change and leave out is
// said on the terminal and the text screen.
//
// POV-Ray works in the directory the batch file's cd gives it (POV-Ray's own
// directory, C:\POV), so that what a scene writes by a relative name lands
// where the user looks. The picture is made in a private directory of the
// home under a name of ours and placed where the form says when POV-Ray is
// done, through the directory opened when the render started, never through
// a link. It runs under the user's POV-Ray file-access policy, enforced by
// the kernel (host/sandbox.h).
#pragma once

#include <string>
#include <vector>

#include "host/pov_switches.h"

namespace host {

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
