// The one machine and its reset.
#include "platform/machine.h"

#include "platform/machine_internal.h"

namespace platform {

namespace detail {
Machine g_machine;
}

void Machine::reset() {
  graphics.reset();
  console.reset_keyboard();
  mouse.power_on();
  dos.searches.clear();
  names.dirs.clear();
  station.quit_hook = nullptr;
}

void reset_machine() { machine().reset(); }

}  // namespace platform
