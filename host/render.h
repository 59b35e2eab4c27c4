// `vexdral --render FILE.DEF`: one option file rendered exactly as RUN POV
// renders it (the batch line "POVRAY.EXE FILE.DEF" in the option file's
// directory, through the same host), with no window and nothing
// interactive; and the two entries a cluster's tasks run.
#pragma once

#include <string>
#include <vector>

#include "host/povray.h"

namespace host {

// Renders an option file named by a full DOS path (C:\POV\X.DEF) or a host
// path; the exit status: 0 when the picture is in place (or the option
// file asks for none, -F), POV-Ray's own status when it failed (1 error, 2
// aborted, 128 + n ended by signal n), 1 for an option file that cannot be
// read or a picture that is not in place. A failure is told on standard
// error as well.
int render_option_file(const std::string& home, const std::string& option_file);

// The batch line "POVRAY.EXE ARGS" run in the DOS directory `directory` of a
// home, beside the system; with `picture_to` the picture goes to that host
// path instead of where the form says (a band's picture); with `render_dir`
// POV-Ray's renders are made there instead of in the home's "render". The
// exit status as render_option_file gives it.
int render_line(const std::string& home, const std::string& directory, const std::string& args,
                const std::string& picture_to, const std::string& render_dir);

// Opens a VEXDRAL home for a render beside the system: its mount table and
// names, nothing laid out, nothing cleaned, no lock taken. false with a
// readable reason.
bool open_home_for_render(const std::string& home, std::string* error);

// The switches of a "POVRAY.EXE ARGS" line in POV-Ray 3.7's form, in the
// current DOS directory, as run_povray gives them to POV-Ray; the picture
// made in the current directory. *error (when not empty) says which option
// file cannot be read.
PovTranslation pov_line_translation(const std::string& args, std::string* error);

// The task list of a cluster job: one task a line, "DIRECTORY<TAB>ARGUMENTS
// <TAB>PICTURE": a POVRAY.EXE line's arguments (option files and switches)
// and the DOS directory it runs in, and the file name in the list's
// directory where the picture goes instead of where the form says (empty:
// where the form says).
struct ClusterTask {
  std::string directory;
  std::string args;
  std::string picture;
};
std::string task_list_text(const std::vector<ClusterTask>& tasks);
bool parse_task_list(const std::string& text, std::vector<ClusterTask>* tasks);

// `vexdral --render-task LIST`: the task of the list that Slurm's
// SLURM_ARRAY_TASK_ID names, rendered as --render renders; its outcome is
// left beside the list as "task-N.status" (status, node, start and end).
int render_task_main(const std::string& list, const std::string& home);

}  // namespace host
