// The home's cluster setting: the file "cluster" in the VEXDRAL home, lines of
// `key = value` (blank lines and lines starting with '#' ignored):
//
//   engine = slurm      the only engine; without this line the file is off
//   partition = NAME    the Slurm partition (optional)
//   bands = N           row bands a large picture is split into, 2 to 64 (4)
//   split_from = PIXELS a picture of at least this many pixels is split (1000000)
//   sbatch = WORDS      more arguments for sbatch, split into words at blanks
//
// A line that cannot be read is told with its number, and then the setting is
// not used at all: renders run on this machine as without the file.
#pragma once

#include <string>
#include <vector>

namespace host {

struct ClusterSetting {
  bool on = false;  // engine = slurm
  std::string partition;
  int bands = 4;
  long split_from = 1000000;
  std::vector<std::string> sbatch_words;
};

constexpr int kMinBands = 2;
constexpr int kMaxBands = 64;
constexpr long kMaxSplitFrom = 2147483647L;

// Reads the text of a setting file; `name` is how its lines are named in a
// message ("/home/me/.vexdral/cluster"). false with "NAME, line N: what" in
// *error for the first line that cannot be read.
bool parse_cluster_setting(const std::string& text, const std::string& name, ClusterSetting* s,
                           std::string* error);

// What the command line says about the setting.
enum class ClusterChoice {
  kSetting,  // as the home's file says
  kForce,    // --cluster: the file's setting for this run, engine slurm even
             // without the line; without a file the defaults
  kOff,      // --no-cluster: the file is ignored
};

struct ClusterUse {
  bool use = false;     // renders go to the cluster
  ClusterSetting setting;
  std::string problem;  // not empty: the file has a bad line (then use is false)
};

// The setting of a home's file "cluster" as the choice takes it.
ClusterUse cluster_use(const std::string& home, ClusterChoice choice);

}  // namespace host
