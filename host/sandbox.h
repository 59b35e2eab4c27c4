// POV-Ray in its sandbox: the user's POV-Ray file-access policy (povray.conf)
// read as POV-Ray 3.7 reads it, and enforced on the POV-Ray child by the
// kernel with Landlock, since POV-Ray itself does not enforce it.
//
// A render may read and write only what the policy permits, plus what the
// render itself needs: its scene, the files directly in its library paths and
// in the scene's directory, POV-Ray's include files, its settings file and
// what POV-Ray needs to start, for reading; the render's private directory
// (the picture in the making, POV-Ray's temporary files), for reading and
// writing. Nothing else is ever added: not /tmp, unless the policy grants it.
#pragma once

#include <string>
#include <vector>

namespace host {

// --- The policy. ---

// [File I/O Security], from the least to the most restrictive.
enum class PovFileIo {
  kUnset,       // no setting: no restrictions
  kNone,        // no restrictions
  kReadOnly,    // reading anywhere, writing only in read+write directories
  kRestricted,  // reading and writing only in the permitted directories
};

// One entry of [Permitted Paths].
struct PovPermittedPath {
  std::string dir;       // absolute, without a slash at the end
  bool descend = false;  // "read*", "read+write*": the directories below too
  bool writable = false;  // "read+write"
};

struct PovFilePolicy {
  PovFileIo io = PovFileIo::kUnset;
  std::vector<PovPermittedPath> paths;
  std::string conf;  // the file whose rules count; "" when none was read
};

// A configuration file as read from disk.
struct PovConf {
  std::string path;
  bool read = false;  // false: there is none, or it cannot be read
  std::string text;
};
PovConf pov_read_conf(const std::string& path);

// What the tokens and relative paths of a configuration file stand for.
struct PovConfPlace {
  std::string home;         // %HOME%
  std::string install_dir;  // %INSTALLDIR%: POV-Ray's shared files
  std::string conf_dir;     // the system configuration's directory
  std::string cwd;          // ".": POV-Ray's working directory
};

// The policy of the system configuration and the user's over it, as POV-Ray
// 3.7 takes them: a user file can only make the setting stricter (a less
// restrictive or unknown user setting is refused and the system's paths
// stay); the user's permitted paths, when accepted, replace the system's;
// with a file read but no paths given, POV-Ray's shared files (read*) and the
// system configuration directory (read) are permitted. POV-Ray 3.7.0 reads
// [File I/O Security] wrongly and so restricts nothing; this is the setting
// as its documentation and the file's own comments describe it.
PovFilePolicy pov_file_policy(const PovConf& system, const PovConf& user,
                              const PovConfPlace& place);

// --- The sandbox. ---

// One path a confined process may use.
struct SandboxRule {
  std::string path;
  bool write = false;    // reading and writing; else reading alone
  bool descend = true;   // a directory with everything below it; else only
                         // the files directly in it; for writing also new
                         // files made in it, which takes making, writing and
                         // reading files below it too (the kernel cannot keep
                         // a directory's rights out of its subdirectories)
};

struct SandboxPlan {
  bool confine_reads = false;
  bool confine_writes = false;
  std::vector<SandboxRule> rules;
  bool empty() const { return !confine_reads && !confine_writes; }
};

// What one render needs besides the policy.
struct PovRenderNeeds {
  std::vector<std::string> read_files;      // the settings file, the scene, ...
  std::vector<std::string> read_dirs;       // with all below them: POV-Ray's include files
  std::vector<std::string> read_dirs_flat;  // the files directly in them: library paths,
                                            // the scene's directory
  std::string work_dir;                     // the render's private directory
};

// The rules of a policy and a render: empty when the policy restricts
// nothing.
SandboxPlan pov_sandbox_plan(const PovFilePolicy& policy, const PovRenderNeeds& needs);

// The kernel's Landlock ABI version; 0 when the kernel has no Landlock (or
// it is turned off).
int landlock_abi();
// Tests: behave as if the kernel offered this ABI version (-1: the real one).
void landlock_pretend_abi(int abi);
// true the first time it is asked in a run (and after landlock_pretend_abi):
// a missing Landlock is said once.
bool landlock_first_miss();

// A Landlock ruleset built from a plan. Building it does not confine this
// process; a child enters it with sandbox_enter between fork and exec.
class Sandbox {
 public:
  Sandbox() = default;
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // false with a readable reason in *error when the kernel refuses it.
  bool build(const SandboxPlan& plan, int abi, std::string* error);
  // The ruleset's descriptor (close-on-exec), -1 before build.
  const int* ruleset() const { return &fd_; }

 private:
  int fd_ = -1;
};

// Confines the calling process to the ruleset whose descriptor `ruleset`
// points to, for good (and every program it starts). Only async-signal-safe
// calls: made in a child between fork and exec. 0, or an errno value.
int sandbox_enter(const void* ruleset);

}  // namespace host
