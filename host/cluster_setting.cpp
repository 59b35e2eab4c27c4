// The home's cluster setting.
#include "host/cluster_setting.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <sstream>

#include "common/wholefile.h"
#include "common/wholenumber.h"
#include "host/programs.h"

namespace host {

namespace {

// Only blanks and tabs are cut. For "  a b " the first kept index is 2 and the last 4, so 4 - 2 +
// 1 = 3 characters remain. Text of nothing but blanks returns early, because substr would throw on
// npos.
std::string trim(const std::string& s) {
  const std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::string lower(std::string s) {
  // tolower is undefined for negative values, which a plain char above 127 can be; hence the cast.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A piece of a line as a message shows it: control characters as '?', and
// not longer than a message line holds.
std::string shown(const std::string& s) {
  std::string out;
  for (char c : s.substr(0, 40)) {
    out.push_back(std::iscntrl(static_cast<unsigned char>(c)) ? '?' : c);
  }
  if (s.size() > 40) out += "...";
  return out;
}

bool has_control(const std::string& s) {
  for (char c : s) {
    if (std::iscntrl(static_cast<unsigned char>(c)) && c != '\t') return true;
  }
  return false;
}

// Takes the value of one key of the file into *s: "" when it fits, else
// what is wrong with it (or with the key).
std::string take_value(const std::string& key, const std::string& value, ClusterSetting* s) {
  long n = 0;
  if (key == "engine") {
    if (lower(value) != "slurm") {
      return "the engine '" + shown(value) + "' is not known: slurm is the only engine";
    }
    s->on = true;
  } else if (key == "partition") {
    if (value.empty() || split_words(value).size() != 1) {
      return "partition must be one name, not '" + shown(value) + "'";
    }
    s->partition = value;
  } else if (key == "bands") {
    if (!common::whole_number(value, kMinBands, kMaxBands, &n)) {
      return "bands must be a whole number from " + std::to_string(kMinBands) + " to " +
             std::to_string(kMaxBands) + ", not '" + shown(value) + "'";
    }
    s->bands = static_cast<int>(n);
  } else if (key == "split_from") {
    if (!common::whole_number(value, 1, kMaxSplitFrom, &n)) {
      return "split_from must be a whole number of pixels from 1 to " +
             std::to_string(kMaxSplitFrom) + ", not '" + shown(value) + "'";
    }
    s->split_from = n;
  } else if (key == "sbatch") {
    s->sbatch_words = split_words(value);
  } else {
    return "unknown key '" + shown(key) +
           "' (the keys are engine, partition, bands, split_from and sbatch)";
  }
  return "";
}

// What is wrong with one line of the file ("" when nothing is): `seen`
// holds the line number of every key set before it, and gets its own.
std::string take_line(std::string line, int number, std::map<std::string, int>* seen,
                      ClusterSetting* s) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::string bare = trim(line);
  if (bare.empty() || bare[0] == '#') return "";
  const std::size_t eq = bare.find('=');
  if (eq == std::string::npos) return "not a 'key = value' line: '" + shown(bare) + "'";
  const std::string key = lower(trim(bare.substr(0, eq)));
  const std::string value = trim(bare.substr(eq + 1));
  if (has_control(value)) return key + " holds a control character";
  const auto first = seen->find(key);
  if (first != seen->end()) {
    return key + " is set twice (first on line " + std::to_string(first->second) + ")";
  }
  const std::string wrong = take_value(key, value, s);
  if (wrong.empty()) (*seen)[key] = number;
  return wrong;
}

// A setting file is a few lines; a larger one is not read.
constexpr std::size_t kSettingLimit = 64u << 10;

}  // namespace

bool parse_cluster_setting(const std::string& text, const std::string& name, ClusterSetting* s,
                           std::string* error) {
  ClusterSetting read;
  std::map<std::string, int> seen;  // key -> the line that set it
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    const std::string wrong = take_line(line, ++number, &seen, &read);
    if (wrong.empty()) continue;
    if (error) *error = name + ", line " + std::to_string(number) + ": " + wrong;
    return false;
  }
  *s = read;
  return true;
}

ClusterUse cluster_use(const std::string& home, ClusterChoice choice) {
  ClusterUse use;
  if (choice == ClusterChoice::kOff) return use;
  const std::string path = common::join_path(home, "cluster");
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      use.problem = path + ": cannot be read: " + std::strerror(errno);
      return use;
    }
    use.use = choice == ClusterChoice::kForce;
    use.setting.on = use.use;
    return use;
  }
  if (!S_ISREG(st.st_mode)) {
    use.problem = path + ": cannot be read: not a file";
    return use;
  }
  std::string text;
  if (!common::read_whole_file(path, &text, nullptr, kSettingLimit)) {
    use.problem = path + ": cannot be read: " + std::strerror(errno);
    return use;
  }
  if (!parse_cluster_setting(text, path, &use.setting, &use.problem)) return use;
  if (choice == ClusterChoice::kForce) use.setting.on = true;
  use.use = use.setting.on;
  return use;
}

}  // namespace host
