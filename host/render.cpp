// vexdral --render and the tasks of a cluster job.
#include "host/render.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "common/wholefile.h"
#include "common/wholenumber.h"
#include "host/launcher.h"
#include "host/programs.h"
#include "platform/backend.h"
#include "platform/batch.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace host {

using namespace platform;

namespace {

// What identifies a file's present content: a picture put in place anew has
// another.
struct Identity {
  // Stays false for a path that names no regular file, so two missing files compare equal: a
  // render that left nothing reads as no change.
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
  off_t size = 0;
  // A file renamed into place usually differs in inode, and one rewritten in place in its
  // modification time, compared down to the nanosecond because a small scene may render within one
  // second.
  bool operator==(const Identity& o) const {
    return exists == o.exists && dev == o.dev && ino == o.ino && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && size == o.size;
  }
};

// stat follows links, so the identity is that of the file a link leads to. An empty path, a failed
// stat and a directory all give the default Identity.
Identity identity_of(const std::string& path) {
  Identity id;
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return id;
  id.exists = true;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.mtime = st.st_mtim;
  id.size = st.st_size;
  return id;
}

bool is_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Wall-clock milliseconds since the epoch: 5 s and 250,000,000 ns give 5250. The widening to 64
// bits comes before the multiplication.
int64_t real_ms() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Hands the status back unchanged, so that a caller can report and return in one statement.
int said_failure(const std::string& what, int status) {
  std::fprintf(stderr, "vexdral --render: %s\n", what.c_str());
  return status;
}

// The DOS path of an option file named by a DOS path or a host path (made
// absolute); "" when it lies on no drive.
std::string option_file_dos_path(const std::string& name) {
  // One sign is enough, a colon as second character or a backslash anywhere; such a name is
  // returned untouched, relative or not, and render_option_file checks its form.
  const bool dos = (name.size() >= 2 && name[1] == ':') || name.find('\\') != std::string::npos;
  if (dos) return name;
  return dos_path_of_host(name);
}

}  // namespace

// Must succeed before any DOS path is resolved, since the drives come from the mount table. On
// false, *error holds the reason and nothing has been printed.
bool open_home_for_render(const std::string& home, std::string* error) {
  reset_machine();
  const std::string mounts = common::join_path(home, "mounts");
  if (!is_file(mounts)) {
    *error = "the VEXDRAL home " + home +
             " has no mount table (mounts): start vexdral on it once to lay it out";
    return false;
  }
  std::vector<std::string> refused;
  if (!dos_mount_table(home, &refused)) {
    *error = "cannot read the mount table " + mounts;
    return false;
  }
  // A table can be read and still lack C:, which is required here whatever drive the render uses.
  if (dos_mount_root('C').empty()) {
    *error = "the mount table " + mounts + " gives no drive C:";
    return false;
  }
  for (const std::string& r : refused) std::fprintf(stderr, "vexdral: %s\n", r.c_str());
  return true;
}

// Works out what the line asks for without rendering. A non-empty *error means that an option file
// did not open and that the translation returned is an empty one.
PovTranslation pov_line_translation(const std::string& args, std::string* error) {
  std::vector<std::string> switches;
  std::string unopened;
  error->clear();
  if (!pov_line_switches(args, &switches, &unopened)) {
    *error = "cannot open the option file " + unopened;
    return PovTranslation{};
  }
  PovPlace place;
  place.current_dir = current_host_directory();
  place.picture_dir = place.current_dir;
  return pov_translate(switches, place);
}

// Runs one POVRAY.EXE line and returns an exit status for the process. picture_to reaches the host
// only along with render_dir, so a caller that gives the first must give the second.
int render_line(const std::string& home, const std::string& directory, const std::string& args,
                const std::string& picture_to, const std::string& render_dir) {
  std::string error;
  if (!open_home_for_render(home, &error)) return said_failure(error, 1);
  // The directory is current, as E.BAT's cd makes POV-Ray's.
  if (directory.size() < 3 || directory[1] != ':' || directory[2] != '\\') {
    return said_failure("not a full DOS directory: " + directory, 1);
  }
  // Drives count from zero: "c:\POV" gives 'C' - 'A' = 2. The check above guarantees that the
  // first three characters exist.
  setdisk(std::toupper(static_cast<unsigned char>(directory[0])) - 'A');
  if (dos_chdir(directory.c_str()) != 0) return said_failure("no directory " + directory, 1);

  // Needs the directory set above, because option files and the picture's relative name are
  // resolved against it.
  PovTranslation t = pov_line_translation(args, &error);
  // A line that asks for no picture keeps its empty path, so the check after the run is skipped
  // for it.
  if (!picture_to.empty() && !t.picture.empty()) t.picture = picture_to;
  // Must be taken before the run: it is what tells a new picture from one left by an earlier
  // render.
  const Identity before = identity_of(t.picture);

  HomeBatchHost host(home);
  host.KeepNoScreen();
  if (!render_dir.empty()) host.RenderAside(render_dir, picture_to);
  ProgramCall call;
  call.kind = ProgramCall::kPovRay;
  call.path = "POVRAY.EXE";
  call.args = args;
  const int status = host.Run(call).status;
  // Empties the stdout buffer before anything goes to stderr, so that the messages keep their
  // order in a shared log.
  std::fflush(stdout);
  const std::string shown = directory + "> POVRAY.EXE " + args;
  // Tested ahead of the general case, which would say that nothing is rendered although the
  // picture exists elsewhere.
  if (status == kPovPictureNotPlaced) {
    return said_failure(shown + ": the picture " + t.picture + " is not in place", 1);
  }
  if (status != 0) {
    // A positive status passes through, so an aborted render gives 2; a negative one such as -1
    // becomes 1.
    return said_failure(shown + ": nothing is rendered" +
                            (status > 0 ? " (POV-Ray's exit status " + std::to_string(status) + ")"
                                        : std::string()),
                        status > 0 ? status : 1);
  }
  if (!error.empty() || !t.error.empty()) return 0;  // said by POV-Ray's own run
  if (t.picture.empty()) return 0;                   // -F: no picture asked for
  const Identity after = identity_of(t.picture);
  // Status 0 alone is not enough: an unchanged file is the old picture, and counts as a failure.
  if (!after.exists || after == before) {
    return said_failure(shown + ": the picture " + t.picture + " is not in place", 1);
  }
  return 0;
}

int render_option_file(const std::string& home, const std::string& option_file) {
  std::string error;
  if (!open_home_for_render(home, &error)) return said_failure(error, 1);
  const std::string dos = option_file_dos_path(option_file);
  if (dos.empty()) {
    return said_failure(option_file + " lies on no drive of the home's mount table (" +
                            common::join_path(home, "mounts") + ")",
                        1);
  }
  // "C:\POV\X.OPT" has its last backslash at 6 and splits into "C:\POV" and "X.OPT". For
  // "C:\X.OPT" it is at 2, and the directory keeps its backslash as "C:\", the shortest form
  // render_line accepts.
  const std::size_t cut = dos.rfind('\\');
  if (dos.size() < 4 || dos[1] != ':' || dos[2] != '\\' || cut + 1 >= dos.size()) {
    return said_failure("not an option file named by a full DOS path or a host path: " + dos, 1);
  }
  if (!is_file(dos_host_path(dos.c_str()))) return said_failure("no option file " + dos, 1);
  return render_line(home, cut == 2 ? dos.substr(0, 3) : dos.substr(0, cut), dos.substr(cut + 1), "",
                     "");
}

std::string task_list_text(const std::vector<ClusterTask>& tasks) {
  std::string text = "# VEXDRAL cluster tasks: DOS directory, POVRAY.EXE arguments, picture\n";
  for (const ClusterTask& t : tasks) {
    std::string args;
    // Joins the words with single blanks, since a tab or line break inside the arguments would be
    // read back as the end of a field or task.
    for (const std::string& w : split_words(t.args)) args += (args.empty() ? "" : " ") + w;
    text += t.directory + "\t" + args + "\t" + t.picture + "\n";
  }
  return text;
}

// Reads what task_list_text writes. One bad line fails the whole list, and *tasks may then hold
// the tasks before it.
bool parse_task_list(const std::string& text, std::vector<ClusterTask>* tasks) {
  tasks->clear();
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t a = line.find('\t');
    // Without a first tab, b becomes npos as well, so the single test below catches a line with
    // either tab missing.
    const std::size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
    if (b == std::string::npos) return false;
    ClusterTask t;
    t.directory = line.substr(0, a);
    t.args = line.substr(a + 1, b - a - 1);
    t.picture = line.substr(b + 1);
    // An empty picture is allowed and leaves the place to the switches. Otherwise it must be a
    // bare name, because it is joined to the list's directory.
    if (t.directory.empty() || t.args.empty() || t.picture.find('/') != std::string::npos ||
        t.picture == "." || t.picture == "..") {
      return false;
    }
    tasks->push_back(t);
  }
  return true;
}

int render_task_main(const std::string& list, const std::string& home) {
  const int64_t started = real_ms();
  std::string text;
  std::vector<ClusterTask> tasks;
  if (!common::read_whole_file(list, &text) || !parse_task_list(text, &tasks)) {
    std::fprintf(stderr, "vexdral --render-task: cannot read the task list %s\n", list.c_str());
    return 1;
  }
  const char* id = std::getenv("SLURM_ARRAY_TASK_ID");
  long index = -1;
  // Indexes count tasks from zero, not lines of the file: three tasks allow 0 to 2.
  if (!id || !common::whole_number(id, 0, static_cast<long>(tasks.size()) - 1, &index)) {
    std::fprintf(stderr, "vexdral --render-task: no task %s in %s\n", id ? id : "(no SLURM_ARRAY_TASK_ID)",
                 list.c_str());
    return 1;
  }
  const ClusterTask& task = tasks[index];
  const std::string dir = common::parent_directory(list);
  // Its renders in a directory of its own: tasks on other nodes share the
  // home's, and a lock there need not hold across machines.
  const int status = render_line(home, task.directory, task.args,
                                 task.picture.empty() ? "" : common::join_path(dir, task.picture),
                                 common::join_path(dir, "render-" + std::to_string(index)));
  const char* node = std::getenv("SLURMD_NODENAME");
  const std::string outcome = "status " + std::to_string(status) + "\nnode " + (node ? node : "") +
                              "\nstarted " + std::to_string(started) + "\nended " +
                              std::to_string(real_ms()) + "\n";
  // Written once render_line has returned, whether it succeeded or not; the early returns above
  // leave no such file. Task 3 writes task-3.status beside its render-3 directory.
  common::write_file_whole(common::join_path(dir, "task-" + std::to_string(index) + ".status"),
                           outcome);
  return status;
}

}  // namespace host
