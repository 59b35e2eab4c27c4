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
class HomeLock;
// With a lock: the directory of drive C: is locked as soon as the mount table
// gives it, before anything is written there (see HomeLock::take_drive_c).
bool prepare_home(const std::string& home, std::string* error,
                  std::vector<std::string>* notes = nullptr, HomeLock* lock = nullptr);

// The lock that lets one `vexdral` at a time use a home: a lock (flock) on
// the home directory itself, held while the object lives and given up by the
// kernel when the process ends in any way. No file stands for it, so nothing
// removed from the home lets a second one in.
class HomeLock {
 public:
  HomeLock() = default;
  ~HomeLock();
  HomeLock(const HomeLock&) = delete;
  HomeLock& operator=(const HomeLock&) = delete;
  // Makes the home when it is missing and takes its lock. false with a
  // readable reason in *error; *busy tells that another process holds it.
  bool take(const std::string& home, bool* busy, std::string* error);
  // Locks the directory of drive C: as well: two homes whose mount tables
  // give the same C: would run their cycles on the same batch files. false
  // with a reason naming the other VEXDRAL's home (as far as it can be
  // found) when another one holds it.
  bool take_drive_c(const std::string& root, std::string* error);

 private:
  int fd_ = -1;        // the home directory
  int drive_fd_ = -1;  // the directory of drive C:
};

// The home of the VEXDRAL process that holds a lock on the directory `dir`
// (read from the kernel's list of locks and the process's open directories);
// "" when it cannot be found out.
std::string lock_holder_home(const std::string& dir, long* pid = nullptr);

}  // namespace host
