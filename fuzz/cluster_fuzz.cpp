// The home's cluster setting: whatever the file holds, it is read or refused
// with a message naming a line of it, and what is read lies in its range.
#include <string>

#include "fuzz/fuzz_support.h"
#include "host/cluster_setting.h"
#include "host/programs.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  host::ClusterSetting s;
  std::string error;
  if (!host::parse_cluster_setting(text, "cluster", &s, &error)) {
    Check(error.rfind("cluster, line ", 0) == 0, "a refusal that names no line: " + error);
    return 0;
  }
  Check(error.empty(), "a message for a setting that was read");
  Check(s.bands >= host::kMinBands && s.bands <= host::kMaxBands, "bands out of range");
  Check(s.split_from >= 1 && s.split_from <= host::kMaxSplitFrom, "split_from out of range");
  Check(s.partition.empty() || host::split_words(s.partition).size() == 1,
        "a partition of more than one word");
  for (const std::string& w : s.sbatch_words) {
    Check(!w.empty() && w.find_first_of(" \t\r\n") == std::string::npos, "an sbatch word with a blank");
  }
  return 0;
}
