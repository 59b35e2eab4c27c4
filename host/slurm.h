// Slurm's client tools (sbatch, squeue, sacct, scancel, scontrol), each run
// with an argument vector, never through a shell; and what their answers say
// about the tasks of a job array.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace host {

// What a tool said.
struct ToolAnswer {
  bool ran = false;      // found and started
  int status = -1;       // its exit status (128 + n when signal n ended it)
  std::vector<std::string> lines;  // what it printed on either stream
  bool closed = false;       // the window was closed while it ran
  bool interrupted = false;  // a key (with keys_stop) or the close stopped it
  std::string error;         // why it did not run
  // Its lines, one after another, the banner lines of asterisks left out.
  std::string said() const;
};

// Runs a Slurm tool (args[0] looked up on $PATH) to its end, its output read
// and not shown. With keys_stop, a key typed meanwhile interrupts it.
ToolAnswer run_tool(const std::vector<std::string>& args, bool keys_stop = false);

// The state of one task of a job array.
enum class TaskState {
  kSubmitted,  // not seen in the queue yet
  kPending,
  kRunning,
  kDone,
  kFailed,
  kCancelled,
};

struct TaskView {
  TaskState state = TaskState::kSubmitted;
  std::string node;         // where it runs or ran
  std::string slurm_state;  // Slurm's own word (RUNNING, TIMEOUT, NODE_FAIL, ...)
  std::string reason;       // why it waits, or how it ended
};

// A state word of squeue or sacct ("RUNNING", "CANCELLED by 0") as one of ours.
TaskState task_state_of(const std::string& slurm_state);
// Whether a task in that state may still start or run.
bool task_alive(TaskState s);

// squeue --array --format="%K|%T|%N|%r" lines: the tasks they show, by
// index. Other lines are passed over.
std::map<int, TaskView> parse_squeue(const std::vector<std::string>& lines);
// sacct --parsable2 --format=JobID,State,NodeList,ExitCode lines of job `job`:
// its tasks (not their steps), by index.
std::map<int, TaskView> parse_sacct(const std::vector<std::string>& lines, const std::string& job);
// The job id that sbatch --parsable printed ("4711" of "4711;cluster"), "" when
// none.
std::string parse_job_id(const std::vector<std::string>& lines);

}  // namespace host
