// The headless script: whatever its text, it is taken or refused with a line
// number, and what it gives is in time order, on the screen, with real keys.
#include <string>
#include <vector>

#include "backends/headless.h"
#include "fuzz/fuzz_support.h"
#include "platform/graphics.h"

namespace {

using fuzzsupport::Check;
using backends::ScriptEvent;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 16384) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptEvent> events;
  uint64_t end = 0;
  std::string error;
  if (!backends::parse_script(text, "fuzz", &events, &end, &error)) {
    // The name "fuzz" given to the parser must open the message, so rfind at position 0 tests for
    // a prefix.
    Check(error.rfind("fuzz:", 0) == 0, "a refused script says where: " + error);
    return 0;
  }
  Check(error.empty(), "a script taken has an error: " + error);
  uint64_t last = 0;
  for (const ScriptEvent& e : events) {
    // Events may share a time; just a step back fails. With times 5, 5, 4 the third event stops
    // the run.
    Check(e.at >= last, "events out of time order at line " + std::to_string(e.line));
    last = e.at;
    Check(e.line >= 1, "an event without its line");
    if (e.kind == ScriptEvent::kMove) {
      Check(e.x >= 0 && e.x < platform::kScreenWidth && e.y >= 0 && e.y < platform::kScreenHeight,
            "a move off the screen at line " + std::to_string(e.line));
    }
    if (e.kind == ScriptEvent::kKey) {
      // Codes from 0 to 511 are accepted.
      Check(e.key >= 0 && e.key < 0x200, "a key code out of range at line " + std::to_string(e.line));
    }
    if (e.kind == ScriptEvent::kSnap) Check(!e.file.empty(), "a snapshot without a file");
  }
  // Without events last is still 0, so an empty script may end at 0.
  Check(end >= last, "the script ends before its last event");
  // The backend is given the same text and name, and must agree with parse_script: a script taken
  // above may not be refused here.
  backends::HeadlessBackend backend(text, "fuzz");
  Check(backend.ok(), "the backend refuses a script that parses: " + backend.error());
  return 0;
}
