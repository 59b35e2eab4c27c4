// The one machine and its reset.
#include "platform/machine.h"

#include "platform/machine_internal.h"

namespace platform {

namespace detail {
// Files bind namespace-scope references to its members; that needs only its address, not a
// finished constructor.
Machine g_machine;
}

void Machine::reset() {
  graphics.reset();
  console.reset_keyboard();
  mouse.power_on();
  // next_handle is not rewound here, nor are the drives touched.
  dos.searches.clear();
  names.dirs.clear();
  names.birth_time = nullptr;
  station.close_asked = false;
  station.start_batch_written.clear();
}

void reset_machine() { machine().reset(); }

}  // namespace platform
