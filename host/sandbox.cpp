// POV-Ray's file-access policy and the Landlock sandbox that enforces it.
#include "host/sandbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "common/wholefile.h"

namespace host {

namespace {

// --- Landlock's interface (linux/landlock.h), spelled out here so that the
// build does not depend on how new the installed kernel headers are. ---
#ifndef __NR_landlock_create_ruleset
#define __NR_landlock_create_ruleset 444
#endif
#ifndef __NR_landlock_add_rule
#define __NR_landlock_add_rule 445
#endif
#ifndef __NR_landlock_restrict_self
#define __NR_landlock_restrict_self 446
#endif

constexpr uint32_t kCreateRulesetVersion = 1u << 0;
constexpr int kRulePathBeneath = 1;

constexpr uint64_t kReadFile = 1ull << 2;
constexpr uint64_t kReadDir = 1ull << 3;
constexpr uint64_t kWriteFile = 1ull << 1;
constexpr uint64_t kRemoveDir = 1ull << 4;
constexpr uint64_t kRemoveFile = 1ull << 5;
constexpr uint64_t kMakeChar = 1ull << 6;
constexpr uint64_t kMakeDir = 1ull << 7;
constexpr uint64_t kMakeReg = 1ull << 8;
constexpr uint64_t kMakeSock = 1ull << 9;
constexpr uint64_t kMakeFifo = 1ull << 10;
constexpr uint64_t kMakeBlock = 1ull << 11;
constexpr uint64_t kMakeSym = 1ull << 12;
constexpr uint64_t kRefer = 1ull << 13;     // ABI 2
constexpr uint64_t kTruncate = 1ull << 14;  // ABI 3

struct RulesetAttr {
  uint64_t handled_access_fs;
};

struct __attribute__((packed)) PathBeneathAttr {
  uint64_t allowed_access;
  int32_t parent_fd;
};

// Every change to the file system the kernel can refuse at this ABI.
uint64_t write_rights(int abi) {
  uint64_t rights = kWriteFile | kRemoveDir | kRemoveFile | kMakeChar | kMakeDir | kMakeReg |
                    kMakeSock | kMakeFifo | kMakeBlock | kMakeSym;
  if (abi >= 2) rights |= kRefer;
  if (abi >= 3) rights |= kTruncate;
  return rights;
}

// What a rule grants: on a file, and on a directory tree. Writing in a
// directory means making, replacing and removing files; never directories,
// devices, links or sockets.
uint64_t file_rights(bool write) { return kReadFile | (write ? kWriteFile | kTruncate : 0); }
uint64_t tree_rights(bool write) {
  return kReadFile | kReadDir | (write ? kWriteFile | kTruncate | kMakeReg | kRemoveFile : 0);
}

int g_pretend_abi = -1;
bool g_miss_said = false;

// --- The configuration file. ---

std::string trim(const std::string& s) {
  const std::size_t b = s.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n\f\v") - b + 1);
}

bool starts_with(const std::string& s, const char* head) {
  return s.compare(0, std::strlen(head), head) == 0;
}

void replace_all(std::string* s, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = s->find(from, at)) != std::string::npos; at += to.size()) {
    s->replace(at, from.size(), to);
  }
}

// A permitted directory as POV-Ray canonicalises it: tokens replaced, taken
// from the working directory when relative, links resolved, "." and ".."
// taken away; no slash at the end.
std::string canonical_dir(std::string dir, const PovConfPlace& place) {
  replace_all(&dir, "%INSTALLDIR%", place.install_dir);
  replace_all(&dir, "%HOME%", place.home);
  if (dir.empty() || dir[0] != '/') dir = place.cwd + "/" + dir;
  if (const std::string real = common::real_path(dir); !real.empty()) return real;
  std::vector<std::string> parts;
  std::stringstream in(dir);
  for (std::string part; std::getline(in, part, '/');) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

// One line of [Permitted Paths]; false when it is no valid entry.
bool permitted_path(const std::string& line, const PovConfPlace& place, PovPermittedPath* out) {
  if (!starts_with(line, "read")) return false;
  std::size_t after = 4;
  out->writable = starts_with(line, "read+write");
  if (out->writable) after = 10;
  out->descend = line.size() > after && line[after] == '*';
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  const std::string value = trim(line.substr(eq + 1));
  std::string dir;
  if (!value.empty() && (value[0] == '"' || value[0] == '\'')) {
    const std::size_t close = value.find(value[0], 1);
    if (close == std::string::npos) return false;  // no closing quote: ignored
    dir = value.substr(1, close - 1);
  } else {
    dir = value.substr(0, value.find_first_of(" \t"));
  }
  if (dir.empty()) return false;
  out->dir = canonical_dir(dir, place);
  return true;
}

// One configuration file over what the policy holds so far.
void apply_conf(PovFilePolicy* policy, const std::string& text, bool user,
                const PovConfPlace& place) {
  enum class Section { kOther, kFileIo, kPaths };
  Section section = Section::kOther;
  std::vector<PovPermittedPath> paths = user ? std::vector<PovPermittedPath>() : policy->paths;
  bool refused = false;  // a user setting was refused: the user's paths do not count
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line = trim(line);
    line = trim(line.substr(0, line.find(';')));
    if (line.empty()) continue;
    if (line[0] == '[') {
      section = starts_with(line, "[File I/O Security]") ? Section::kFileIo
                : starts_with(line, "[Permitted Paths]") ? Section::kPaths
                                                          : Section::kOther;
      continue;
    }
    if (section == Section::kFileIo) {
      PovFileIo io;
      if (line == "none") {
        io = PovFileIo::kNone;
      } else if (line == "read-only") {
        io = PovFileIo::kReadOnly;
      } else if (line == "restricted") {
        io = PovFileIo::kRestricted;
      } else if (user) {
        io = policy->io;  // unknown: the system's setting stays
        refused = true;
      } else {
        io = PovFileIo::kNone;  // unknown in the system file: restrictions off
      }
      if (user && io < policy->io) {
        io = policy->io;
        refused = true;
      }
      policy->io = io;
    } else if (section == Section::kPaths) {
      PovPermittedPath p;
      if (permitted_path(line, place, &p)) paths.push_back(p);
    }
  }
  if (!user || !refused) policy->paths = paths;
}

}  // namespace

PovConf pov_read_conf(const std::string& path) {
  PovConf conf;
  conf.path = path;
  if (path.empty()) return conf;
  // A FIFO or another file that is no regular file counts as unreadable, as
  // POV-Ray would find nothing in it either.
  conf.read = common::read_whole_file(path, &conf.text, nullptr, 1 << 20);
  return conf;
}

PovFilePolicy pov_file_policy(const PovConf& system, const PovConf& user,
                              const PovConfPlace& place) {
  PovFilePolicy policy;
  if (system.read) {
    apply_conf(&policy, system.text, false, place);
    policy.conf = system.path;
  }
  if (user.read) {
    apply_conf(&policy, user.text, true, place);
    policy.conf = user.path;
  }
  if (policy.conf.empty()) return PovFilePolicy{};
  if (policy.paths.empty()) {
    policy.paths.push_back({canonical_dir(place.install_dir, place), true, false});
    policy.paths.push_back({canonical_dir(place.conf_dir, place), false, false});
  }
  return policy;
}

SandboxPlan pov_sandbox_plan(const PovFilePolicy& policy, const PovRenderNeeds& needs) {
  SandboxPlan plan;
  if (policy.io != PovFileIo::kReadOnly && policy.io != PovFileIo::kRestricted) return plan;
  plan.confine_writes = true;
  plan.confine_reads = policy.io == PovFileIo::kRestricted;
  for (const PovPermittedPath& p : policy.paths) plan.rules.push_back({p.dir, p.writable, p.descend});
  // The render writes its picture and POV-Ray its temporary files in the
  // render's private directory.
  if (!needs.work_dir.empty()) plan.rules.push_back({needs.work_dir, true, true});
  plan.rules.push_back({"/dev/null", true, true});
  if (plan.confine_reads) {
    for (const std::string& f : needs.read_files) plan.rules.push_back({f, false, true});
    for (const std::string& d : needs.read_dirs) plan.rules.push_back({d, false, true});
    for (const std::string& d : needs.read_dirs_flat) plan.rules.push_back({d, false, false});
    // What POV-Ray needs to start and run: its program and libraries, the
    // dynamic linker's cache, the time zone, the count of processors.
    for (const char* p : {"/usr", "/lib", "/lib32", "/lib64", "/libx32", "/bin", "/sbin",
                          "/etc/ld.so.cache", "/etc/ld.so.preload", "/etc/localtime",
                          "/sys/devices/system/cpu", "/dev/urandom"}) {
      plan.rules.push_back({p, false, true});
    }
  }
  return plan;
}

int landlock_abi() {
  if (g_pretend_abi >= 0) return g_pretend_abi;
  static const int abi = [] {
    const long v = syscall(__NR_landlock_create_ruleset, nullptr, 0, kCreateRulesetVersion);
    return v > 0 ? static_cast<int>(v) : 0;
  }();
  return abi;
}

void landlock_pretend_abi(int abi) {
  g_pretend_abi = abi;
  g_miss_said = false;
}

bool landlock_first_miss() {
  const bool first = !g_miss_said;
  g_miss_said = true;
  return first;
}

Sandbox::~Sandbox() {
  if (fd_ >= 0) close(fd_);
}

namespace {

// Adds the rules of a plan to a Landlock ruleset, each right limited to what
// the ruleset handles.
class RuleAdder {
 public:
  RuleAdder(int ruleset, uint64_t handled) : ruleset_(ruleset), handled_(handled) {}

  // The rule of one path of the plan; true when there is nothing to grant
  // (what is not there needs no rule).
  bool Add(const SandboxRule& rule) {
    const int at = open(rule.path.c_str(), O_PATH | O_CLOEXEC);
    if (at < 0) return true;
    struct stat st;
    bool ok = fstat(at, &st) == 0;
    if (ok && !S_ISDIR(st.st_mode)) {
      ok = Grant(at, file_rights(rule.write));
    } else if (ok && rule.descend) {
      ok = Grant(at, tree_rights(rule.write));
    } else if (ok) {
      ok = AddFlat(rule, at);
    }
    const int e = errno;
    close(at);
    errno = e;
    return ok;
  }

 private:
  // Grants `rights` on what `at` opens.
  bool Grant(int at, uint64_t rights) const {
    PathBeneathAttr beneath = {rights & handled_, at};
    if (beneath.allowed_access == 0) return true;
    return syscall(__NR_landlock_add_rule, ruleset_, kRulePathBeneath, &beneath, 0) == 0;
  }

  // A directory without its subdirectories: the files directly in it, each
  // on its own; the directory as a whole only when nothing lies below it (no
  // rule can leave its subdirectories out).
  bool AddFlat(const SandboxRule& rule, int at) {
    DIR* d = opendir(rule.path.c_str());
    if (!d) return true;
    bool below = false;
    bool ok = true;
    while (ok) {
      const dirent* e = readdir(d);
      if (!e) break;
      ok = AddFileOf(d, e->d_name, rule.write, &below);
    }
    closedir(d);
    if (!ok) return false;
    if (!below) return Grant(at, tree_rights(rule.write));
    // New files may be made directly in it (a scene's "data.txt" in
    // POV-Ray's directory), and read back, as POV-Ray's append does ("w+");
    // the kernel grants that below it as well.
    if (rule.write) return Grant(at, kMakeReg | kWriteFile | kReadFile);
    return true;
  }

  // One entry of a flat directory: a regular file gets its own rule; a
  // subdirectory is noted in *below.
  bool AddFileOf(DIR* d, const char* name, bool write, bool* below) {
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return true;
    struct stat st;
    if (fstatat(dirfd(d), name, &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
    if (S_ISDIR(st.st_mode)) *below = true;
    if (!S_ISREG(st.st_mode)) return true;
    const int file = openat(dirfd(d), name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0) return true;
    const bool ok = Grant(file, file_rights(write));
    close(file);
    return ok;
  }

  int ruleset_;
  uint64_t handled_;
};

}  // namespace

bool Sandbox::build(const SandboxPlan& plan, int abi, std::string* error) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (plan.empty()) return true;
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    return false;
  };
  if (abi <= 0) {
    errno = EOPNOTSUPP;
    return fail("the kernel has no Landlock");
  }
  RulesetAttr attr = {};
  if (plan.confine_reads) attr.handled_access_fs |= kReadFile | kReadDir;
  if (plan.confine_writes) attr.handled_access_fs |= write_rights(abi);
  const long fd = syscall(__NR_landlock_create_ruleset, &attr, sizeof attr, 0);
  if (fd < 0) return fail("cannot make a Landlock ruleset");
  fd_ = static_cast<int>(fd);
  fcntl(fd_, F_SETFD, FD_CLOEXEC);

  RuleAdder adder(fd_, attr.handled_access_fs);
  for (const SandboxRule& rule : plan.rules) {
    if (!adder.Add(rule)) return fail("cannot add " + rule.path + " to the Landlock ruleset");
  }
  return true;
}

int sandbox_enter(const void* ruleset) {
  const int fd = *static_cast<const int*>(ruleset);
  if (fd < 0) return 0;
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return errno;
  if (syscall(__NR_landlock_restrict_self, fd, 0) != 0) return errno;
  return 0;
}

}  // namespace host
