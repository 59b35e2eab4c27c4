// VEXDRAL's icon, drawn in the program's 16 colours at any size: a shaded
// sphere over a chequered floor under a blue sky, in a raised frame, as a
// 16-colour screen of the ray tracer would show it.
#pragma once

#include <cstdint>
#include <vector>

namespace backends {

// size x size palette indices (0-15), row-major; kIconClear outside the
// rounded frame.
constexpr uint8_t kIconClear = 16;
std::vector<uint8_t> draw_icon(int size);

}  // namespace backends
