// The DOS batch processor: runs a batch file line by line as DOS does.
//
// Lines it knows:
//   @ before a line          the line is not echoed
//   ECHO OFF, ECHO ON        echo of the lines that follow (it starts on)
//   ECHO text, ECHO., ECHO   a line of text, an empty line, the echo state
//   REM ..., :label          nothing
//   C:                       makes the drive current
//   cd\POV, cd .., CD D:\X   changes a drive's current directory; "cd"
//                            alone shows the current directory
//   NAME args                a program, looked up in the current directory
//                            (NAME as given when it has an extension, else
//                            NAME.COM, NAME.EXE, NAME.BAT): a batch file takes
//                            over for good (the one running does not come
//                            back); VEXDRAL.EXE is the system, POVRAY.EXE is
//                            POV-Ray, anything else a host program. "Edit"
//                            (any case) not found there is the editor. In
//                            the system's own E.BAT, "Edit" is always the
//                            editor, whatever the current directory holds
//                            (it is the line the system writes for EDIT,
//                            after a cd into the scene's directory).
// A program that cannot be found is reported ("Bad command or file name: "
// and its name) and the batch goes on. An empty line, or a line of blanks, does nothing.
// A host that renders POV-Ray lines together (on a cluster) gets the
// POVRAY.EXE lines that follow one another in one call.
//
// The batch processor reads its files and runs its programs through a
// BatchHost, so that it can be driven from a table of lines; drives and
// directories are those of the DOS services (platform/dos.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

struct ProgramCall {
  enum Kind { kSystem, kPovRay, kEditor, kHost };
  Kind kind = kHost;
  std::string path;  // the program file as found ("POVRAY.EXE", "C:\X\Y.EXE"); empty for the editor
  std::string args;  // the rest of the line, leading blanks removed
  // POV-Ray lines one after another, for a host that takes them together
  // (BatchHost::GathersPovRay): the rest of each line, this one's first.
  std::vector<std::string> runs;
};

struct ProgramResult {
  int status = 0;
  bool end_cycle = false;  // stop all batch processing now
};

class BatchHost {
 public:
  virtual ~BatchHost() = default;
  // The lines of a batch file (a DOS path), without their line ends; false
  // when it cannot be read.
  virtual bool ReadBatch(const std::string& path, std::vector<std::string>* lines) = 0;
  // Whether a file (not a directory) of that DOS path exists.
  virtual bool IsFile(const std::string& path) = 0;
  virtual ProgramResult Run(const ProgramCall& call) = 0;
  // One line of output of the batch processor itself.
  virtual void Say(const std::string& line) = 0;
  // A line the batch processor could not carry out (a program or batch file
  // not found, a directory or drive that is not there), said as Say says it.
  virtual void SayFailure(const std::string& line) { Say(line); }
  // Whether the batch file at a DOS path is the system's own E.BAT.
  virtual bool IsSystemBatch(const std::string& /*path*/) { return false; }
  // Asked at a POVRAY.EXE line: yes, and the POVRAY.EXE lines that follow it
  // at once (named by the same word) come in one call with it.
  virtual bool GathersPovRay() { return false; }
};

// A batch chain that hands control from file to file this many times without
// starting a program is stopped: it could only go round for ever.
constexpr int kMaxBatchHops = 16;

struct BatchOutcome {
  enum End { kFinished, kEndedByProgram, kLooping, kUnreadable };
  End end = kFinished;
  int status = 0;  // of the last program that ran
};

// Runs the batch file at a DOS path, and every batch file it passes control to.
BatchOutcome run_batch(BatchHost& host, const std::string& path);
// Runs the given lines as a batch file.
BatchOutcome run_batch_lines(BatchHost& host, std::vector<std::string> lines);

// The batch file that starts the system ("START.BAT") lives in the system's
// own directory, which the user may move. The system tells the machine each
// time it has written it; the one who starts the machine takes it after the
// system's run, so that its next start runs that file.
// The system: the start file at `path` (a DOS path, relative ones from the
// current directory) has been written.
void start_batch_written(const char* path);
// The full DOS path ("D:\VX\START.BAT") of the start file the system wrote
// last since it was taken, and takes it; "" when none was written.
std::string take_start_batch_written();

}  // namespace platform
