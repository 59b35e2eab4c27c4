// What the parts of "POVRAY.EXE" share among their source files: the word a
// message of theirs starts with, the sandbox of a render
// (host/pov_confine.cpp) and the directories a picture passes through
// (host/pov_picture.cpp). Not for the rest of the host.
#pragma once

#include <string>

#include "host/povray.h"
#include "host/sandbox.h"

namespace host {

// How every message of POVRAY.EXE starts.
constexpr const char* kPovSaid = "POVRAY.EXE: ";

// --- The sandbox of a render (host/pov_confine.cpp). ---

enum class Confined { kNo, kYes, kFailed };

// The sandbox of a render: the user's file-access policy (the user's
// povray.conf over the system's, as POV-Ray reads them) and what the render
// needs besides it, built into *sandbox; *conf names the policy's file.
// kNo when the policy restricts nothing, or when the kernel has no Landlock
// (said once); kFailed when the kernel refuses the rules or the render asks
// to read more than it may (said: nothing is rendered then).
Confined confine(const PovTranslation& t, const PovrayRun& run, const std::string& program,
                 const std::string& include_dir, const std::string& work_dir, bool display,
                 Sandbox* sandbox, std::string* conf);

// --- Where a picture is made and where it goes (host/pov_picture.cpp). ---

// The extension of the state file an aborted render leaves for +C.
constexpr const char* kStateExtension = ".pov-state";

// The private directory of one render: made anew in the home's render
// directory under a name nobody can guess, locked while the render runs
// (so that pov_remove_stale_runs leaves it alone), and removed with all
// that is in it at the end. POV-Ray's temporary files go in its "tmp".
class RunDirectory {
 public:
  RunDirectory() = default;
  ~RunDirectory();
  RunDirectory(const RunDirectory&) = delete;
  RunDirectory& operator=(const RunDirectory&) = delete;

  // false with errno set when it cannot be made.
  bool make(const std::string& render_dir);
  const std::string& path() const { return path_; }
  std::string tmp() const;
  int fd() const { return fd_; }
  int parent() const { return parent_; }  // the home's render directory

 private:
  std::string path_, name_;
  int fd_ = -1;
  int parent_ = -1;
};

// The place a picture goes: its directory, opened when the render starts
// (never through a link), and the picture's name in it.
class PictureDestination {
 public:
  PictureDestination() = default;
  ~PictureDestination();
  PictureDestination(const PictureDestination&) = delete;
  PictureDestination& operator=(const PictureDestination&) = delete;

  // A host path: its directory opened as it is (a band of a picture that a
  // cluster renders goes into its job's directory). false with errno set.
  bool open_host(const std::string& path);
  // A DOS path: its directory opened from its drive's root one component at
  // a time, as a write of that path would land. false with errno set.
  bool open_dos(const std::string& dos);
  int dir() const { return dir_; }
  const std::string& name() const { return name_; }

  // What became of the finished picture `written` of a run's directory.
  enum class Placed { kInPlace, kLeftItsDrive, kFailed };
  // Puts it in its place: renamed there when it can be, else copied whole
  // beside the target and renamed over it; always through the directory
  // opened at the start, and only while that still lies inside its drive.
  // Otherwise it is kept in the home's render directory (why in *why).
  Placed place(const RunDirectory& work, const std::string& written, std::string* why) const;

 private:
  int dir_ = -1;
  std::string name_;
  std::string root_;  // the root of its drive (or its own directory), links resolved
};

// A render to be continued: the picture that is there already, whole (a
// regular file only, never what a link leads to), is copied into the run's
// directory as `written`, and the state file an aborted render left in the
// home's render directory is taken back into it.
void take_back_render_state(const RunDirectory& work, const PictureDestination& dest,
                            const std::string& written, const std::string& state);
// After the render: a state file it left waits in the home's render
// directory for the next +C; an older one there is gone once POV-Ray ran.
void keep_render_state(const RunDirectory& work, const std::string& state, bool started);
// Whether a regular file (not a link) of that name is in a directory.
bool regular_at(int dir, const std::string& name);

}  // namespace host
