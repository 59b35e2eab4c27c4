// Rendering on a Slurm cluster. VEXDRAL schedules nothing itself: the
// POV-Ray lines of a batch become one job array (sbatch), a task per line,
// and one large picture a job array of row bands (host/bands.h); squeue and
// sacct tell the tasks' states, scancel cancels. Every task runs
// `vexdral --render-task` on its node, which renders as RUN POV does here
// (the same translation of the switches, the same sandbox); the tools are
// started with argument vectors, and the batch script a task runs is a fixed
// text that takes its command as arguments.
//
// Before anything is submitted, the cluster must answer (scontrol ping), and
// a one-task probe job checks that the nodes see the home, the directories
// the option files use and the places where the pictures go.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/cluster_setting.h"

namespace host {

struct ClusterContext {
  std::string home;
  ClusterSetting setting;
  // The vexdral a task runs on its node; "" for this very program.
  std::string program;
};

// When things happened to one task, in milliseconds of the real clock (-1:
// not known).
struct TaskTimes {
  int64_t submitted = -1;  // sbatch was called
  int64_t started = -1;    // the task began on its node
  int64_t ended = -1;      // the task's render ended
  int64_t placed = -1;     // VEXDRAL had its picture in place
};

struct ClusterOutcome {
  // 0: every picture is in place; 1: nothing could be submitted, or a task
  // failed; 2: the job was cancelled.
  int status = 0;
  bool end_cycle = false;  // the window was closed, or VEXDRAL was told to end
  std::string job;         // the job's id
  std::vector<std::string> nodes;  // where each task ran
  std::vector<TaskTimes> times;    // each task's
  bool banded = false;             // one picture in row bands
};

// The POVRAY.EXE lines of a batch (their arguments), in the current DOS
// directory, rendered on the cluster; what happens is said on the text
// screen and the terminal.
ClusterOutcome cluster_render(const std::vector<std::string>& lines, const ClusterContext& c);

// `vexdral --cluster-probe FILE`: what the probe job runs on its node.
int cluster_probe_main(const std::string& file);

}  // namespace host
