// What the fuzz targets share: a scratch directory for the whole run, drive
// C: on a fresh directory of it, the system's objects on a backend that never
// waits for anyone, and the input written as a file.
//
// Every target defines LLVMFuzzerTestOneInput. Built with clang, libFuzzer
// drives it; otherwise replay_main.cpp runs it once for each file of a corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzsupport {

// A directory of this process, removed when it ends normally.
const std::string& ScratchDir();

// A fresh machine (no backend) with drive C: on an empty <scratch>/c that
// holds C:\POV and C:\VEXDRAL; C:\VEXDRAL is current. Returns the host
// directory of C:.
std::string FreshDriveC();

// The system's objects on a fresh machine with drive C: as FreshDriveC, a
// backend that ends any wait for input at once (the action in hand ends as
// the system's exit does), the mouse enabled and graphics mode entered;
// POV-Ray's directory C:\POV and the system's own C:\VEXDRAL.
void FreshSystem();

// Runs an action of the system; true when it ended by itself, false when it
// waited for input (or ended the system).
template <typename Action>
bool RunSystem(Action action);
bool RunSystemAction(void (*action)(void*), void* context);

template <typename Action>
bool RunSystem(Action action) {
  return RunSystemAction([](void* c) { (*static_cast<Action*>(c))(); }, &action);
}

void WriteHostFile(const std::string& path, std::string_view bytes);
// The input as the file of a DOS path.
void WriteDosFile(const char* dos_path, const uint8_t* data, std::size_t size);
std::string ReadHostFile(const std::string& path);

// Whether a host path lies lexically inside a directory (the directory itself
// counts): no "." or ".." parts, and under it.
bool LexicallyInside(const std::string& path, const std::string& dir);
// Whether a host path, links resolved, lies inside a directory, links
// resolved; a path that does not exist counts through its nearest existing
// parent.
bool ReallyInside(const std::string& path, const std::string& dir);

// The input cut at line ends ("\n", "\r\n").
std::vector<std::string> Lines(std::string_view bytes);

// Stops the run with a message when a property does not hold (an abort that
// libFuzzer reports with the input).
void Check(bool holds, const std::string& what);

}  // namespace fuzzsupport
