// The editor and the host programs that batch lines start.
#include "host/programs.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/dos.h"

namespace host {

using namespace platform;

std::vector<std::string> split_words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

void say_line(const std::string& text) { cputs_text((text + "\n").c_str()); }

std::string current_host_directory() {
  char cwd[100];
  if (!dos_getcwd(cwd, sizeof cwd)) return "";
  return dos_host_path(cwd);
}

bool is_window_editor(const std::string& program) {
  static const char* const kWindowEditors[] = {
      "gedit",   "gnome-text-editor", "kate",  "kwrite", "mousepad", "xed",    "pluma",
      "leafpad", "l3afpad",           "featherpad", "geany", "gvim", "code", "codium",
      "subl",    "sublime_text",      "xedit", "nedit",  "lite-xl",
  };
  const std::size_t slash = program.rfind('/');
  const std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
  for (const char* editor : kWindowEditors) {
    if (name == editor) return true;
  }
  return false;
}

int run_editor(const std::string& args) {
  const std::vector<std::string> files = split_words(args);
  const std::string shown = files.empty() ? std::string("(no file)") : files[0];
  if (!interactive()) {
    say_line("Edit: nobody is at the screen in this run; " + shown + " is not opened.");
    return -1;
  }
  std::string command;
  for (const char* name : {"VISUAL", "EDITOR"}) {
    const char* value = std::getenv(name);
    if (value && !split_words(value).empty()) {
      command = value;
      break;
    }
  }
  if (command.empty()) command = "editor";
  std::vector<std::string> argv = split_words(command);
  const std::string program = find_program(argv[0]);
  if (program.empty()) {
    say_line("Edit: the editor '" + argv[0] + "' cannot be found (set $VISUAL or $EDITOR).");
    return -1;
  }
  for (const std::string& file : files) {
    const std::string host = dos_host_path(file.c_str());
    if (host.empty()) {
      say_line("Edit: " + file + " cannot be reached.");
      return -1;
    }
    argv.push_back(host);
  }
  ChildRun run;
  run.program = program;
  run.args = argv;
  run.directory = current_host_directory();
  std::string where = "the editor '" + argv[0] + "'";
  if (is_window_editor(program) && can_show_window()) {
    // It opens its own window; what it prints goes to the text screen.
  } else if (isatty(STDIN_FILENO)) {
    run.capture = false;  // it takes over the terminal we were started from
  } else {
    // No terminal: a terminal emulator window runs the editor.
    std::vector<std::string> terminal;
    if (const char* value = std::getenv("TERMINAL")) terminal = split_words(value);
    if (terminal.empty()) terminal = {"x-terminal-emulator"};
    const std::string emulator = can_show_window() ? find_program(terminal[0]) : "";
    if (emulator.empty()) {
      say_line("Edit: no terminal to run " + where + " in; " + shown + " is not opened.");
      say_line("Edit: set $TERMINAL to a terminal emulator, or $VISUAL to a window editor.");
      return -1;
    }
    terminal.push_back("-e");
    terminal.insert(terminal.end(), argv.begin(), argv.end());
    run.program = emulator;
    run.args = terminal;
    where = "the terminal emulator '" + terminal[0] + "'";
  }
  const ChildStatus st = run_child(run);
  if (!st.started) {
    say_line("Edit: " + where + " cannot be started: " + st.error);
    return -1;
  }
  // The editor says nothing of its own end: a failure is told here.
  if (st.signal != 0) {
    say_line("Edit: " + where + " was stopped by signal " + std::to_string(st.signal) + ".");
    return 128 + st.signal;
  }
  if (st.exit_status != 0) {
    say_line("Edit: " + where + " ended with exit status " + std::to_string(st.exit_status) + ".");
  }
  return st.exit_status;
}

namespace {

// Whether a text is written as a DOS path: a drive letter and a colon first,
// or a backslash in it, and no "/" (the switch character, never part of a
// DOS path here). A plain word ("V", "LOCAL.TXT") is no path, even when a
// file of that name is there.
bool written_as_dos_path(const std::string& text) {
  const bool drive = text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) &&
                     text[1] == ':';
  return (drive || text.find('\\') != std::string::npos) && text.find('/') == std::string::npos;
}

// The host path of a text written as a DOS path that names an existing file
// or directory inside its drive's mount; "" for anything else.
std::string host_path_of_written(const std::string& text) {
  return written_as_dos_path(text) ? dos_existing_host_path(text.c_str()) : "";
}

}  // namespace

std::string host_argument(const std::string& word) {
  std::size_t signs = 0;
  while (signs < word.size() && signs < 2 && std::strchr("-+/", word[signs]) != nullptr) ++signs;
  if (signs == 0) {
    const std::string host = host_path_of_written(word);
    return host.empty() ? word : host;
  }
  // An option: the path may start after its signs, after each of the
  // letters that follow them, or after an "=".
  for (std::size_t at = signs; at < word.size(); ++at) {
    const std::string host = host_path_of_written(word.substr(at));
    if (!host.empty()) return word.substr(0, at) + host;
    const char c = word[at];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '=')) break;
  }
  return word;
}

int run_host_program(const std::string& dos_path, const std::string& args) {
  const std::string host = dos_host_path(dos_path.c_str());
  if (host.empty() || !is_executable_file(host)) {
    say_line(dos_path + ": this program cannot run here (no program of this machine).");
    return -1;
  }
  ChildRun run;
  run.program = host;
  run.args = {host};
  for (const std::string& w : split_words(args)) run.args.push_back(host_argument(w));
  run.directory = current_host_directory();
  const ChildStatus st = run_child(run);
  if (!st.started) {
    say_line(dos_path + ": cannot be started: " + st.error);
    return -1;
  }
  if (st.signal != 0) {
    say_line(dos_path + " was stopped by signal " + std::to_string(st.signal) + ".");
    return 128 + st.signal;
  }
  if (st.exit_status != 0) {
    say_line(dos_path + " stopped with an error (exit status " + std::to_string(st.exit_status) +
             ").");
  }
  return st.exit_status;
}

}  // namespace host
