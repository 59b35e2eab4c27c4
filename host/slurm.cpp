// Slurm's client tools.
#include "host/slurm.h"

#include <cstdlib>

#include "common/wholenumber.h"
#include "host/programs.h"

namespace host {

namespace {

// Empty fields are kept, so positions hold: "3||x" split at '|' gives "3", "" and "x". An empty
// line gives one empty field, never an empty vector.
std::vector<std::string> fields(const std::string& line, char separator) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = line.find(separator, start);
    out.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return out;
    start = at + 1;
  }
}

// Leaves *index untouched when the text is refused; the bound of 1000000 keeps the cast to int
// from overflowing.
bool index_of(const std::string& text, int* index) {
  long n = 0;
  if (!common::whole_number(text, 0, 1000000, &n)) return false;
  *index = static_cast<int>(n);
  return true;
}

std::string first_word(const std::string& s) {
  const std::vector<std::string> words = split_words(s);
  return words.empty() ? "" : words[0];
}

}  // namespace

std::string ToolAnswer::said() const {
  std::string out;
  for (const std::string& line : lines) {
    // Lines that are empty or hold nothing but stars, spaces and tabs add nothing to the message.
    if (line.find_first_not_of("* \t") == std::string::npos) continue;
    if (!out.empty()) out += " ";
    out += line;
  }
  return out;
}

// When the program is not found or does not start, `ran` is not set and `error` says why; an empty
// `args` returns the default answer with no error text.
ToolAnswer run_tool(const std::vector<std::string>& args, bool keys_stop) {
  ToolAnswer a;
  if (args.empty()) return a;
  const std::string program = find_program(args[0]);
  if (program.empty()) {
    a.error = args[0] + " is not installed (no program '" + args[0] + "' on the PATH)";
    return a;
  }
  ChildRun run;
  run.program = program;
  run.args = args;
  run.quiet = true;
  run.keys_interrupt = keys_stop;
  run.on_line = [&a](const std::string& line) { a.lines.push_back(line); };
  const ChildStatus st = run_child(run);
  // Copied before the check of `started`, so the caller gets both flags even when the start
  // failed.
  a.closed = st.closed;
  a.interrupted = st.interrupted;
  if (!st.started) {
    a.error = args[0] + " cannot be started: " + st.error;
    return a;
  }
  a.ran = true;
  // A tool ended by signal 9 gives 137, as a shell reports it.
  a.status = st.signal != 0 ? 128 + st.signal : st.exit_status;
  return a;
}

TaskState task_state_of(const std::string& slurm_state) {
  // Only the first word counts, so "CANCELLED by 1000" is matched as "CANCELLED".
  const std::string s = first_word(slurm_state);
  if (s == "PENDING" || s == "CONFIGURING" || s == "REQUEUED" || s == "REQUEUE_HOLD" ||
      s == "REQUEUE_FED" || s == "RESV_DEL_HOLD") {
    return TaskState::kPending;
  }
  if (s == "RUNNING" || s == "COMPLETING" || s == "SUSPENDED" || s == "STAGE_OUT" ||
      s == "SIGNALING" || s == "RESIZING" || s == "STOPPED") {
    return TaskState::kRunning;
  }
  if (s == "COMPLETED") return TaskState::kDone;
  if (s == "CANCELLED") return TaskState::kCancelled;
  // An empty state must be caught before the final return, which would make it a failure; both
  // parsers below skip such rows.
  if (s.empty()) return TaskState::kSubmitted;
  // FAILED, TIMEOUT, NODE_FAIL, OUT_OF_MEMORY, BOOT_FAIL, DEADLINE,
  // PREEMPTED, REVOKED, SPECIAL_EXIT and whatever else ends a task.
  return TaskState::kFailed;
}

bool task_alive(TaskState s) {
  return s == TaskState::kSubmitted || s == TaskState::kPending || s == TaskState::kRunning;
}

std::map<int, TaskView> parse_squeue(const std::vector<std::string>& lines) {
  std::map<int, TaskView> tasks;
  for (const std::string& line : lines) {
    const std::vector<std::string> f = fields(line, '|');
    int index = 0;
    if (f.size() < 4 || !index_of(f[0], &index)) continue;
    TaskView v;
    v.slurm_state = f[1];
    v.state = task_state_of(f[1]);
    if (v.state == TaskState::kSubmitted) continue;
    v.node = f[2] == "(null)" ? "" : f[2];
    v.reason = f[3] == "None" ? "" : f[3];
    // A later row for the same index replaces the earlier one.
    tasks[index] = v;
  }
  return tasks;
}

std::map<int, TaskView> parse_sacct(const std::vector<std::string>& lines,
                                    const std::string& job) {
  std::map<int, TaskView> tasks;
  for (const std::string& line : lines) {
    const std::vector<std::string> f = fields(line, '|');
    // The underscore is part of the match: job "12" takes "12_3" but not "123_3". A match also
    // guarantees that the substr below starts within the field.
    if (f.size() < 4 || f[0].compare(0, job.size() + 1, job + "_") != 0) continue;
    int index = 0;
    if (!index_of(f[0].substr(job.size() + 1), &index)) continue;  // a step, or "_[3-5]"
    TaskView v;
    v.slurm_state = first_word(f[1]);
    v.state = task_state_of(f[1]);
    if (v.state == TaskState::kSubmitted) continue;
    v.node = f[2] == "None assigned" ? "" : f[2];
    if (v.state == TaskState::kFailed) v.reason = "exit code " + f[3];
    tasks[index] = v;
  }
  return tasks;
}

std::string parse_job_id(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    // "1234;cluster" gives "1234"; without a semicolon the whole line is tried. Lines that are no
    // number in range are passed over, so other output may come before the id.
    const std::string id = line.substr(0, line.find(';'));
    long n = 0;
    if (common::whole_number(id, 1, 2147483647L, &n)) return id;
  }
  return "";
}

}  // namespace host
