// The VEXDRAL home: the host directory that holds the small DOS machine the
// system runs in (the mount table "mounts" and the directory of drive C:).
#pragma once

#include <string>
#include <vector>

namespace host {

// $VEXDRAL_HOME when set and not empty, else $HOME/.vexdral.
std::string default_home();

// Lays out what is missing in the home (never changing what exists): the
// home itself, the mount table "mounts" (C: = drive_c in the home, D: = the
// user's home directory, E: = the host root), drive_c\VEXDRAL and
// drive_c\POV. Then loads the mount table and lays out on drive C:
// C:\VEXDRAL\VEXDRAL.EXE and C:\POV\POVRAY.EXE (the program files by which
// the system finds both directories), C:\POV\SCENES with a few sample
// scenes, and C:\POV\INCLUDE, a link to the installed POV-Ray's include
// files when there are any; then makes C:\VEXDRAL current. Last it removes
// what writes of whole files left when a kill or a crash cut them short, in
// the home and in the directories of drive C: that VEXDRAL writes in
// (C:\VEXDRAL, C:\POV, C:\POV\SCENES); the system does the same for the
// two directories its configuration names when it starts.
// A line of the mount table whose directory is not there mounts nothing; it
// is said in *notes (when given). false with a readable reason in *error when
// the home cannot be prepared.
bool prepare_home(const std::string& home, std::string* error,
                  std::vector<std::string>* notes = nullptr);

// The lock that lets one `vexdral` at a time use a home: a lock (flock) on
// the file "lock" in the home, held while the object lives and given up by
// the kernel when the process ends in any way.
class HomeLock {
 public:
  HomeLock() = default;
  ~HomeLock();
  HomeLock(const HomeLock&) = delete;
  HomeLock& operator=(const HomeLock&) = delete;
  // Makes the home when it is missing and takes its lock. false with a
  // readable reason in *error; *busy tells that another process holds it.
  bool take(const std::string& home, bool* busy, std::string* error);

 private:
  int fd_ = -1;
};

}  // namespace host
