// The installed POV-Ray 3.7 (its files, its configuration, the settings a
// render starts from) and the sandbox a render runs in: the user's
// file-access policy and what the render needs besides it.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/wholefile.h"
#include "host/povray_internal.h"
#include "host/programs.h"
#include "platform/dos.h"

namespace host {

using namespace platform;

namespace {

// The prefix under which POV-Ray 3.7 is installed: <prefix>/bin/povray.
std::string install_prefix(const std::string& program) {
  const std::string real = common::real_path(program);
  return real.empty() ? "" : common::parent_directory(common::parent_directory(real));
}

}  // namespace

std::string pov_install_dir(const std::string& program) {
  // <prefix>/bin/povray has its files in <prefix>/share/povray-3.7.
  std::vector<std::string> candidates;
  const std::string prefix = install_prefix(program);
  if (!prefix.empty()) candidates.push_back(common::join_path(prefix, "share/povray-3.7"));
  candidates.push_back("/usr/share/povray-3.7");
  candidates.push_back("/usr/local/share/povray-3.7");
  for (const std::string& dir : candidates) {
    if (common::is_directory(dir)) return dir;
  }
  return candidates.front();
}

std::string pov_include_dir(const std::string& program) {
  const std::string dir = common::join_path(pov_install_dir(program), "include");
  return common::is_directory(dir) ? dir : "";
}

std::string pov_conf_dir(const std::string& program) {
  // Installed under /usr, its configuration is in /etc; elsewhere in <prefix>/etc.
  const std::string prefix = install_prefix(program);
  if (prefix.empty() || prefix == "/usr") return "/etc/povray/3.7";
  return common::join_path(prefix, "etc/povray/3.7");
}

std::string pov_ini_text(const std::string& include_dir) {
  std::string text =
      "; POV-Ray settings of VEXDRAL, written anew for every render it starts.\n"
      "; POV-Ray reads this file (POVINI) instead of any other povray.ini, so a\n"
      "; render does not depend on one; the switches of the option file follow.\n";
  if (!include_dir.empty()) text += "Library_Path=\"" + include_dir + "\"\n";
  text += "Output_File_Type=T\n";
  return text;
}

namespace {

// The user's home directory, links resolved ("" when unknown).
std::string user_home() {
  const char* home = std::getenv("HOME");
  return common::real_path(home ? home : "");
}

// The roots of the mounted drives, links resolved, with their letters.
std::vector<std::pair<char, std::string>> drive_roots() {
  std::vector<std::pair<char, std::string>> roots;
  for (int d = 0; d < kMaxDrives; ++d) {
    const char letter = static_cast<char>('A' + d);
    const std::string root = common::real_path(dos_mount_root(letter));
    if (!root.empty()) roots.push_back({letter, root});
  }
  return roots;
}

// A hidden directory (".ssh", ".gnupg") on the way to a directory, below the
// deepest drive root it lies in (below "/" when it lies in none); "" when
// there is none. The directories above a drive's root (such as the home's
// own ".vexdral") do not count: they are the user's choice of drive.
std::string hidden_part(const std::string& dir) {
  std::string base = "/";
  for (const auto& [letter, root] : drive_roots()) {
    if (common::path_within(dir, root) && root.size() > base.size()) base = root;
  }
  std::size_t at = base == "/" ? 1 : base.size() + 1;
  while (at < dir.size()) {
    std::size_t end = dir.find('/', at);
    if (end == std::string::npos) end = dir.size();
    if (dir[at] == '.') return dir.substr(at, end - at);
    at = end + 1;
  }
  return "";
}

// Why a directory (links resolved) may not be opened for reading to a
// render beside the user's rules: a drive's root, the user's home or one of
// the directories above it, or a hidden directory. "" when it may.
std::string too_wide(const std::string& dir) {
  const std::string home = user_home();
  if (!home.empty() && dir == home) return "it is your home directory";
  if (!home.empty() && common::path_within(home, dir)) return "it holds your home directory";
  for (const auto& [letter, root] : drive_roots()) {
    if (dir == root) return std::string("it is the root of drive ") + letter + ":";
  }
  const std::string hidden = hidden_part(dir);
  if (!hidden.empty()) return "it lies in the hidden directory " + hidden;
  return "";
}

// What the render may read beside the user's rules, with those a pack's
// option file must not stretch them to refused: a library path that is a
// drive's root, the home or above it, or hidden, stops the render; so does a
// scene in a hidden directory. The scene's directory is read without its
// subdirectories, and not at all when it is a root or the home (the scene
// file alone is read then). "" when fine, else the message.
std::string read_needs(const PovTranslation& t, PovRenderNeeds* needs) {
  for (std::size_t i = 0; i < t.libraries.size(); ++i) {
    const std::string& library = t.libraries[i];
    const std::string real = common::real_path(library);
    const std::string why = real.empty() ? "" : too_wide(real);
    if (!why.empty()) {
      return std::string(kPovSaid) + "the library path " + t.libraries_dos[i] + " (" + real +
             ") is refused: " + why + ", and a render may not read all of it; nothing is rendered.";
    }
    if (!real.empty()) needs->read_dirs_flat.push_back(real);
  }
  if (!t.scene.empty()) {
    const std::string scene_dir = common::real_path(common::parent_directory(t.scene));
    const std::string hidden = scene_dir.empty() ? "" : hidden_part(scene_dir);
    if (!hidden.empty()) {
      return std::string(kPovSaid) + "the scene file " + t.scene_dos + " (" + t.scene +
             ") is refused: it lies in the hidden directory " + hidden + "; nothing is rendered.";
    }
    if (!scene_dir.empty() && too_wide(scene_dir).empty()) {
      needs->read_dirs_flat.push_back(scene_dir);
    }
  }
  return "";
}

}  // namespace

Confined confine(const PovTranslation& t, const PovrayRun& run, const std::string& program,
                 const std::string& include_dir, const std::string& work_dir, bool display,
                 Sandbox* sandbox, std::string* conf) {
  const char* user_home_env = std::getenv("HOME");
  const std::string home = user_home_env ? user_home_env : "";
  const std::string conf_dir = pov_conf_dir(program);
  const std::string system_conf = common::join_path(conf_dir, "povray.conf");
  const std::string user_conf = home.empty() ? "" : home + "/.povray/3.7/povray.conf";
  const PovConfPlace place = {home, pov_install_dir(program), conf_dir, t.directory};
  const PovFilePolicy policy =
      pov_file_policy(pov_read_conf(system_conf), pov_read_conf(user_conf), place);
  *conf = policy.conf;

  PovRenderNeeds needs;
  needs.work_dir = work_dir;
  needs.read_files = {run.ini_path, t.scene, system_conf, user_conf};
  if (display) {
    const char* xauthority = std::getenv("XAUTHORITY");
    needs.read_files.push_back(xauthority && *xauthority ? std::string(xauthority)
                               : home.empty()             ? std::string()
                                                          : home + "/.Xauthority");
  }
  const std::string refused = read_needs(t, &needs);
  if (!refused.empty()) {
    say_line(refused);
    return Confined::kFailed;
  }
  if (!include_dir.empty()) needs.read_dirs.push_back(include_dir);
  const SandboxPlan plan = pov_sandbox_plan(policy, needs);
  if (plan.empty()) return Confined::kNo;

  const int abi = landlock_abi();
  if (abi <= 0) {
    if (landlock_first_miss()) {
      say_line(std::string(kPovSaid) + "this kernel has no Landlock: POV-Ray's file-access rules (" +
               policy.conf + ") cannot be enforced, and POV-Ray renders as it would by hand.");
    }
    return Confined::kNo;
  }
  std::string why;
  if (!sandbox->build(plan, abi, &why)) {
    say_line(std::string(kPovSaid) + "POV-Ray's file-access rules (" + policy.conf +
             ") cannot be enforced (" + why + "); nothing is rendered.");
    return Confined::kFailed;
  }
  return Confined::kYes;
}

}  // namespace host
