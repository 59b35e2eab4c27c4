// The include list of the include-chain viewer as text: what one page of the
// viewer shows.
#pragma once

#include <string>
#include <vector>

namespace includes {

// The lines of page pg (from 0) of Display's include list, as ShowPage draws
// them: up to 18 entries from entry 17 x pg on.
std::vector<std::string> PageLines(int pg);

// Whether the last scan left files out: the list was full, or the chain went
// deeper than the list can tell.
bool ListCutShort();

}  // namespace includes
