// The DOS batch processor.
#include "platform/batch.h"

#include <cctype>
#include <utility>

#include "platform/dos.h"
#include "platform/machine_internal.h"

namespace platform {

namespace {

// The cast to unsigned char keeps characters above 127 in range: toupper is undefined for negative
// values.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string trim_left(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && blank(s[i])) ++i;
  // With nothing but blanks, i equals the size, and substr then gives an empty string rather than
  // throwing.
  return s.substr(i);
}

std::string trim(const std::string& s) {
  std::string t = trim_left(s);
  while (!t.empty() && blank(t.back())) t.pop_back();
  return t;
}

std::string current_dir() {
  char buf[100];
  return dos_getcwd(buf, sizeof buf) ? buf : "";
}

// Whether `line` (upper case) is the internal command `name` followed by the
// end of the line or one of `after`.
bool is_command(const std::string& line, const std::string& name, const std::string& after) {
  // A line shorter than `name` compares unequal here, so the index in the next line is reached
  // only when the whole name is there. With "CD" and the set " \t\\./", "CD\POV" matches at the
  // backslash, while "CDX" does not and goes on to be looked up as a program.
  if (line.compare(0, name.size(), name) != 0) return false;
  return line.size() == name.size() || after.find(line[name.size()]) != std::string::npos;
}

// The last part of a DOS path (after its drive and directories).
std::string base_name(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Works through lines_ with next_ as its place in them. Run fetches a line and Line carries it
// out, but both members can change underneath: GatherPovRay moves next_ past lines it takes, and
// Chain puts another file's lines in place, with no record of the old ones. A false from Line,
// Program, Start or Chain ends the run, and whichever of Start and Chain gave it has set
// outcome_.end first.
class Processor {
 public:
  explicit Processor(BatchHost& host) : host_(host) {}

  BatchOutcome Run(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    for (next_ = 0; next_ < lines_.size();) {
      // A copy, because Chain may replace lines_ while this line is still being carried out. next_
      // already points past it, so GatherPovRay starts at the line after.
      std::string line = lines_[next_++];
      const std::size_t eof = line.find('\x1a');  // Ctrl-Z ends the file
      if (eof != std::string::npos) {
        line.resize(eof);
        // What stands before the Ctrl-Z still runs; the lines after it are dropped. This comes
        // before Line, so that a file Chain brings in is not cut.
        lines_.resize(next_);
      }
      if (!Line(line)) return outcome_;
    }
    outcome_.end = BatchOutcome::kFinished;
    return outcome_;
  }

  // Starts from a batch file read through the host.
  BatchOutcome RunFile(const std::string& path) {
    std::vector<std::string> lines;
    if (!host_.ReadBatch(path, &lines)) {
      host_.SayFailure("Batch file missing");
      outcome_.end = BatchOutcome::kUnreadable;
      return outcome_;
    }
    system_batch_ = host_.IsSystemBatch(path);
    return Run(std::move(lines));
  }

 private:
  // Carries out one line; false when batch processing ends here.
  bool Line(const std::string& raw) {
    std::string line = trim_left(raw);
    bool quiet = false;
    if (!line.empty() && line[0] == '@') {
      quiet = true;
      line = trim_left(line.substr(1));
    }
    // Also ends a lone "@" without echo, and guarantees that line[0] below exists.
    if (trim(line).empty()) return true;
    if (echo_ && !quiet) host_.Say(current_dir() + ">" + line);
    if (line[0] == ':') return true;  // a label
    const std::string up = upper(line);

    if (is_command(up, "REM", " \t")) return true;
    if (is_command(up, "ECHO", " \t.,;=/")) {
      // The character that ended the word stays at the front, since Echo treats a point
      // differently from a blank.
      Echo(line.substr(4));
      return true;
    }
    const std::string bare = trim(line);
    if (bare.size() == 2 && bare[1] == ':' && std::isalpha(static_cast<unsigned char>(bare[0]))) {
      const int drive = std::toupper(static_cast<unsigned char>(bare[0])) - 'A';
      if (drive < kMaxDrives) setdisk(drive);
      // The drive is asked back, as that shows whether the change took place. Drives count from 0
      // here, so "C:" is 2.
      if (drive >= kMaxDrives || getdisk() != drive) host_.SayFailure("Invalid drive");
      return true;
    }
    if (is_command(up, "CHDIR", " \t\\./")) {
      ChangeDir(trim(line.substr(5)));
      return true;
    }
    if (is_command(up, "CD", " \t\\./")) {
      ChangeDir(trim(line.substr(2)));
      return true;
    }
    return Program(line);
  }

  void Echo(const std::string& rest) {
    // "ECHO." passes this test because its rest is ".", and so comes out below as an empty line.
    if (rest.empty() || trim(rest).empty()) {
      host_.Say(echo_ ? "ECHO is on" : "ECHO is off");
      return;
    }
    const std::string text = rest.substr(1);  // after the one character that ends ECHO
    const std::string word = upper(trim(text));
    // After a point the word is plain text: "ECHO.OFF" prints OFF and leaves the echo state alone.
    if (rest[0] != '.' && word == "OFF") {
      echo_ = false;
    } else if (rest[0] != '.' && word == "ON") {
      echo_ = true;
    } else {
      host_.Say(text);
    }
  }

  void ChangeDir(const std::string& arg) {
    if (arg.empty()) {
      host_.Say(current_dir());
      return;
    }
    if (arg.size() == 2 && arg[1] == ':') {
      // The current directory of that drive.
      char dir[64];
      // getcurdir counts drives from 1, unlike setdisk: "D:" gives 4.
      const int drive = std::toupper(static_cast<unsigned char>(arg[0])) - 'A' + 1;
      if (drive < 1 || drive > kMaxDrives || getcurdir(drive, dir) != 0) {
        host_.SayFailure("Invalid drive");
        return;
      }
      host_.Say(upper(arg) + "\\" + dir);
      return;
    }
    if (dos_chdir(arg.c_str()) != 0) host_.SayFailure("Invalid directory");
  }

  // The name ends at a blank or a slash, so "POVRAY/X" splits into "POVRAY" and "/X".
  bool Program(const std::string& line) {
    std::size_t end = 0;
    while (end < line.size() && !blank(line[end]) && line[end] != '/') ++end;
    const std::string word = line.substr(0, end);
    const std::string args = trim_left(line.substr(end));

    // The system's own editor line runs after a cd into the scene's
    // directory: a program of that directory named EDIT (a pack's EDIT.BAT)
    // must not take its place.
    if (system_batch_ && upper(word) == "EDIT") return Start(EditorCall(args));

    std::vector<std::string> candidates;
    // Only the last part counts: the points in "..\TOOL" are no extension, so that name still gets
    // the three tried in turn.
    if (base_name(word).find('.') != std::string::npos) {
      candidates.push_back(word);
    } else {
      for (const char* ext : {".COM", ".EXE", ".BAT"}) candidates.push_back(word + ext);
    }
    for (const std::string& path : candidates) {
      if (!host_.IsFile(path)) continue;
      const std::string name = upper(base_name(path));
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".BAT") == 0) return Chain(path);
      ProgramCall call;
      call.kind = name == "VEXDRAL.EXE"  ? ProgramCall::kSystem
                  : name == "POVRAY.EXE" ? ProgramCall::kPovRay
                                         : ProgramCall::kHost;
      call.path = path;
      call.args = args;
      // Must come before Start, since it fills call.runs and moves next_ past the lines it takes.
      if (call.kind == ProgramCall::kPovRay && host_.GathersPovRay()) GatherPovRay(word, &call);
      return Start(call);
    }
    const std::string up = upper(word);
    if (up == "EDIT" || up == "EDIT.COM" || up == "EDIT.EXE") return Start(EditorCall(args));
    host_.SayFailure("Bad command or file name: " + word);
    return true;
  }

  // The POV-Ray lines right after this one, named by the same word, join
  // its call.
  void GatherPovRay(const std::string& word, ProgramCall* call) {
    call->runs = {call->args};
    // A line holding Ctrl-Z is left for Run, which knows how to cut it.
    while (next_ < lines_.size() && lines_[next_].find('\x1a') == std::string::npos) {
      std::string line = trim_left(lines_[next_]);
      const bool quiet = !line.empty() && line[0] == '@';
      if (quiet) line = trim_left(line.substr(1));
      std::size_t end = 0;
      while (end < line.size() && !blank(line[end]) && line[end] != '/') ++end;
      // Leaves before next_ moves, so Run still carries out this line. The words are compared as
      // typed, apart from case: "povray" joins "POVRAY", but "POVRAY.EXE" does not.
      if (upper(line.substr(0, end)) != upper(word)) break;
      ++next_;
      if (echo_ && !quiet) host_.Say(current_dir() + ">" + line);
      call->runs.push_back(trim_left(line.substr(end)));
    }
  }

  static ProgramCall EditorCall(const std::string& args) {
    ProgramCall call;
    call.kind = ProgramCall::kEditor;
    call.args = args;
    return call;
  }

  bool Start(const ProgramCall& call) {
    // Only hand-overs with no program between them count, so batch files that pass control round
    // may go on as long as each round starts a program.
    hops_ = 0;
    const ProgramResult r = host_.Run(call);
    outcome_.status = r.status;
    if (r.end_cycle) {
      outcome_.end = BatchOutcome::kEndedByProgram;
      return false;
    }
    return true;
  }

  // Control passes to another batch file for good.
  bool Chain(const std::string& path) {
    // Sixteen hand-overs in a row pass; the seventeenth stops the run.
    if (++hops_ > kMaxBatchHops) {
      host_.Say("Batch files hand over to each other " + std::to_string(kMaxBatchHops) +
                " times without running a program: stopped.");
      outcome_.end = BatchOutcome::kLooping;
      return false;
    }
    std::vector<std::string> lines;
    if (!host_.ReadBatch(path, &lines)) {
      host_.SayFailure("Batch file missing");
      outcome_.end = BatchOutcome::kUnreadable;
      return false;
    }
    // echo_ is not reset, so an ECHO OFF in the file left behind still holds in the new one.
    lines_ = std::move(lines);
    next_ = 0;
    system_batch_ = host_.IsSystemBatch(path);
    return true;
  }

  BatchHost& host_;
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  bool echo_ = true;
  bool system_batch_ = false;  // the lines are those of the system's own E.BAT
  int hops_ = 0;
  BatchOutcome outcome_;
};

}  // namespace

BatchOutcome run_batch(BatchHost& host, const std::string& path) {
  Processor p(host);
  return p.RunFile(path);
}

BatchOutcome run_batch_lines(BatchHost& host, std::vector<std::string> lines) {
  Processor p(host);
  return p.Run(std::move(lines));
}

void start_batch_written(const char* path) {
  if (path == nullptr) return;
  // Made a full path now, while the current directory is the one a relative path was meant from.
  // If that gives nothing, an earlier recorded path stays.
  const std::string full = dos_path_of_host(dos_host_path(path));
  if (!full.empty()) machine().station.start_batch_written = full;
}

std::string take_start_batch_written() {
  std::string path;
  // The swap leaves the record empty, so a second call without a new write returns "".
  std::swap(path, machine().station.start_batch_written);
  return path;
}

}  // namespace platform
