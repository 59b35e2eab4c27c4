// The `vexdral` command: options, the home, the backend, and the run.
#pragma once

#include <string>
#include <vector>

#include "host/cluster_setting.h"
#include "platform/batch.h"
#include "platform/console.h"

namespace host {

// Runs the `vexdral` command line and returns the process's exit status:
// the system's own status, 1 when the home cannot be prepared or another
// VEXDRAL runs on it (said on standard error and, where a window can show,
// in the window until a key or a click: kEndPrompt), 2 for a wrong command
// line or an unusable script.
int launcher_run(int argc, char** argv);

// The usage text of --help.
std::string launcher_usage();

// What the batch files of a VEXDRAL home run: the system (VEXDRAL.EXE, a new
// start of it each time, on the backend in use), POV-Ray (POVRAY.EXE, with
// the settings file "povray.ini" of the home, working in its "render"), the
// editor and host programs.
// A program that failed (program_failed) has said why on the terminal and
// the text screen; where someone sees the window, the text screen stays up
// with kGoOnPrompt under that until a key or a click (closing the window
// ends the cycle), so the system does not come back over the reason unread.
// A headless run never waits. After each program the text screen is kept in
// the home ("textscreen"), without the prompt.
// Whether a program that a batch line started failed, by the status its
// runner returned (run_povray, run_editor, run_host_program): it could not
// start, ended with an error or by a signal, or POV-Ray's picture could not
// be placed. POV-Ray aborted on the user's own key is no failure; neither is
// any end of the system itself.
bool program_failed(platform::ProgramCall::Kind kind, int status);

// The line under a failure's report while the window holds the text screen.
constexpr const char* kGoOnPrompt = "Press a key or click to go on.";
// The same under the reason why VEXDRAL cannot start.
constexpr const char* kEndPrompt = "Press a key or click to end.";

class HomeBatchHost : public platform::BatchHost {
 public:
  explicit HomeBatchHost(const std::string& home);
  bool ReadBatch(const std::string& path, std::vector<std::string>* lines) override;
  bool IsFile(const std::string& path) override;
  platform::ProgramResult Run(const platform::ProgramCall& call) override;
  void Say(const std::string& line) override;
  void SayFailure(const std::string& line) override;
  // The E.BAT beside the START.BAT the system wrote last (C:\VEXDRAL\E.BAT
  // before there is one).
  bool IsSystemBatch(const std::string& path) override;
  // With the home's cluster setting in use, a run of POVRAY.EXE lines goes
  // to the cluster as one job; a bad setting is said, and renders run here.
  bool GathersPovRay() override;

  // --cluster, --no-cluster.
  void SetClusterChoice(ClusterChoice choice) { cluster_choice_ = choice; }
  // A render beside the system (vexdral --render): its text screen is not
  // kept in the home.
  void KeepNoScreen() { screen_file_.clear(); }
  // A render of a cluster's task: POV-Ray's renders get a directory of their
  // own (no other task's render, on another node, shares it), and with
  // `picture_to` the picture goes to that host path instead of where the form
  // says (a band of a picture).
  void RenderAside(const std::string& render_dir, const std::string& picture_to) {
    render_dir_ = render_dir;
    picture_to_ = picture_to;
  }

  void SaveScreen();
  // Keeps the text screen up with `prompt` until the person at the window
  // answers (wait_at_text_screen).
  virtual platform::TextScreenAnswer HoldTextScreen(const std::string& prompt);
  const std::string& screen_file() const { return screen_file_; }
  int system_status() const { return system_status_; }  // of the last start of the system

  // The batch file that starts the system: the one the system wrote last
  // (kept in the home's "start"), else C:\VEXDRAL\START.BAT; "" when
  // neither is there.
  std::string StartBatch();
  // The system has written its start file at this DOS path.
  void StartBatchWritten(const std::string& dos_path);

 private:
  std::string screen_file_;
  std::string povray_ini_;
  std::string render_dir_;  // POV-Ray's working directory
  std::string start_file_;
  int system_status_ = 0;
  std::string home_;
  std::string picture_to_;
  ClusterChoice cluster_choice_ = ClusterChoice::kSetting;
  ClusterUse cluster_;  // as GathersPovRay found it
  bool closed_ = false;  // the window was closed while the text screen was held
};

constexpr const char* kDefaultStartBatch = "C:\\VEXDRAL\\START.BAT";

// The cycle that "START.BAT" makes: runs the START.BAT the system wrote last,
// wherever its own directory is now (or, before there is one, starts the
// system in C:\VEXDRAL and goes on with E.BAT), and every batch file and
// program it leads to, until a final exit leaves E.BAT empty. A start of the
// system that ends with a status other than 0 ends the cycle, and so does
// closing the window while a program runs. Returns the status of the
// system's last start (1 when batch files only handed over to each other).
int run_cycle(HomeBatchHost& host);

}  // namespace host
