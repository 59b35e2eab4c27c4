// A mouse driver with the register interface of the classic INT 33h services.
//
// The system calls int33() with a function number in AX; the backends feed it
// real or scripted motion and buttons through the input side below. The
// pointer is drawn by the presenter over the framebuffer, never into it.
#pragma once

#include <cstdint>

namespace platform {

struct MouseRegs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0;
};

// Far addresses of handlers: the driver keeps a table of handler functions and
// hands out (segment, offset) pairs for them. Segment 0 offset 0 is "none".
using MouseHandlerProc = void (*)();
constexpr uint16_t kHandlerSegment = 0x1000;
void farpointer(MouseHandlerProc fn, uint16_t* seg, uint16_t* off);
MouseHandlerProc handlerat(uint16_t seg, uint16_t off);

// The registers the driver loaded before it called the installed handler:
// AX condition bits, BX button state, CX x, DX y, SI vertical mickeys,
// DI horizontal mickeys.
const MouseRegs& handlerregs();

// Services: 0 reset, 1 show, 2 hide, 3 position, 4 set position, 5 press data,
// 6 release data, 7/8 ranges, 9 graphics pointer, 0Bh motion, 0Fh mickey ratio,
// 13h speed threshold, 14h exchange handler, 24h driver information.
// Service 9 takes the image as a pointer in `image` (ES:DX on the real thing).
void int33(MouseRegs& r, const uint16_t* image = nullptr);

// --- Input side: backends and tests. ---
void mouse_set_present(bool present);  // whether reset finds a driver (default yes)
void mouse_input_move(int x, int y);   // absolute position in screen pixels
void mouse_input_button(int button, bool down);  // 0 left, 1 right, 2 middle
// Forgets the presses and releases not yet asked for (clicks made while
// another program ran are not the system's).
void mouse_discard_presses();
// Whether a button was pressed since the presses were last discarded or
// taken; they are forgotten then.
bool mouse_take_press();

// --- Presenter side. ---
bool mouse_pointer_visible();
void mouse_pointer_position(int* x, int* y);
// 32 words: 16 screen mask rows, 16 pointer mask rows; bit 15 leftmost.
const uint16_t* mouse_pointer_image();
void mouse_pointer_hotspot(int* hx, int* hy);
uint64_t mouse_generation();  // moves whenever the pointer's look or place changed

}  // namespace platform
