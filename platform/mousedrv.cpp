// The mouse driver: the register services the system calls, the input side the
// backends feed, and the pointer look the presenter draws.
#include "platform/mousedrv.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/backend.h"
#include "platform/machine_internal.h"

namespace platform {

namespace {

constexpr int kButtons = 2;  // what reset reports; the middle button still works

// The default arrow: hot spot at its tip.
constexpr std::array<uint16_t, 32> kArrowImage = {
    // screen mask
    0x3fff, 0x1fff, 0x0fff, 0x07ff, 0x03ff, 0x01ff, 0x00ff, 0x007f,
    0x003f, 0x001f, 0x01ff, 0x10ff, 0x30ff, 0xf87f, 0xf87f, 0xfc3f,
    // pointer mask
    0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7c00, 0x7e00, 0x7f00,
    0x7f80, 0x7c00, 0x6c00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000,
};

using ButtonCounts = MouseButtonCounts;
constexpr int kButtonSlots = MouseDriverState::kButtonSlots;

// The part of the machine every call here works on.
MouseDriverState& g = machine().mouse;

int16_t s16(uint16_t v) { return static_cast<int16_t>(v); }
uint16_t u16(long v) {
  return static_cast<uint16_t>(static_cast<int16_t>(std::clamp(v, -32768L, 32767L)));
}

void clamp_position() {
  int nx = std::clamp(g.x, g.min_x, g.max_x);
  int ny = std::clamp(g.y, g.min_y, g.max_y);
  if (nx != g.x || ny != g.y) {
    g.x = nx;
    g.y = ny;
    ++g.generation;
  }
}

void call_handler(unsigned condition) {
  if ((g.handler_mask & condition) == 0) return;
  MouseHandlerProc fn = handlerat(g.handler_seg, g.handler_off);
  if (!fn) return;
  g.handler_regs = MouseRegs{};
  g.handler_regs.ax = static_cast<uint16_t>(condition);
  g.handler_regs.bx = static_cast<uint16_t>(g.buttons);
  g.handler_regs.cx = static_cast<uint16_t>(g.x);
  g.handler_regs.dx = static_cast<uint16_t>(g.y);
  g.handler_regs.si = u16(g.mickeys_y);
  g.handler_regs.di = u16(g.mickeys_x);
  fn();
}

// Services 5 and 6: the count since the last ask, then 0.
void button_data(MouseRegs& r, bool press) {
  unsigned b = r.bx;
  auto answer = [&]() -> bool {
    r.ax = static_cast<uint16_t>(g.buttons);
    if (b >= kButtonSlots) {
      r.bx = 0;
      r.cx = static_cast<uint16_t>(g.x);
      r.dx = static_cast<uint16_t>(g.y);
      return false;
    }
    ButtonCounts& c = g.counts[b];
    unsigned& n = press ? c.presses : c.releases;
    r.bx = static_cast<uint16_t>(std::min(n, 0xffffu));
    r.cx = static_cast<uint16_t>(press ? c.press_x : c.release_x);
    r.dx = static_cast<uint16_t>(press ? c.press_y : c.release_y);
    bool found = n != 0;
    n = 0;
    return found;
  };
  if (answer()) return;
  // Nothing to report: let the backend wait a little for input, and report
  // what came meanwhile in this very answer.
  idle_poll((press ? kPollPress : kPollRelease) + static_cast<int>(std::min(b, 2u)));
  answer();
}

}  // namespace

void farpointer(MouseHandlerProc fn, uint16_t* seg, uint16_t* off) {
  uint16_t s = 0, o = 0;
  if (fn) {
    auto it = std::find(g.handlers.begin(), g.handlers.end(), fn);
    if (it == g.handlers.end() && g.handlers.size() < 0xfffe) {
      g.handlers.push_back(fn);
      it = g.handlers.end() - 1;
    }
    if (it != g.handlers.end()) {
      s = kHandlerSegment;
      o = static_cast<uint16_t>(it - g.handlers.begin() + 1);
    }
  }
  if (seg) *seg = s;
  if (off) *off = o;
}

MouseHandlerProc handlerat(uint16_t seg, uint16_t off) {
  if (seg != kHandlerSegment || off == 0 || off > g.handlers.size()) return nullptr;
  return g.handlers[off - 1];
}

const MouseRegs& handlerregs() { return g.handler_regs; }

void int33(MouseRegs& r, const uint16_t* image) {
  if (!g.present) {
    // No driver: the interrupt returns without touching anything, and a reset
    // therefore answers AX = 0.
    if (r.ax == 0) r.bx = 0;
    return;
  }
  switch (r.ax) {
    case 0x00:
      g.reset_driver();
      r.ax = 0xffff;
      r.bx = kButtons;
      break;
    case 0x01:
      if (g.show < 0) {
        ++g.show;
        ++g.generation;
      }
      break;
    case 0x02:
      if (g.show == 0) ++g.generation;
      if (g.show > -32768) --g.show;
      break;
    case 0x03:
      r.bx = static_cast<uint16_t>(g.buttons);
      r.cx = static_cast<uint16_t>(g.x);
      r.dx = static_cast<uint16_t>(g.y);
      break;
    case 0x04:
      g.x = std::clamp<int>(s16(r.cx), g.min_x, g.max_x);
      g.y = std::clamp<int>(s16(r.dx), g.min_y, g.max_y);
      ++g.generation;
      break;
    case 0x05:
      button_data(r, true);
      break;
    case 0x06:
      button_data(r, false);
      break;
    case 0x07:
    case 0x08: {
      int a = s16(r.cx), b = s16(r.dx);
      if (a > b) std::swap(a, b);
      if (r.ax == 0x07) {
        g.min_x = a;
        g.max_x = b;
      } else {
        g.min_y = a;
        g.max_y = b;
      }
      clamp_position();
      break;
    }
    case 0x09:
      if (image) {
        std::copy(image, image + 32, g.image.begin());
        g.hot_x = s16(r.bx);
        g.hot_y = s16(r.cx);
        ++g.generation;
      }
      break;
    case 0x0b:
      r.cx = u16(g.mickeys_x);
      r.dx = u16(g.mickeys_y);
      g.mickeys_x = g.mickeys_y = 0;
      break;
    case 0x0f:
      // A ratio of 0 would stop the pointer for good; keep the old one.
      if (s16(r.cx) > 0) g.ratio_x = s16(r.cx);
      if (s16(r.dx) > 0) g.ratio_y = s16(r.dx);
      break;
    case 0x13:
      g.threshold = r.dx;
      break;
    case 0x14: {
      uint16_t mask = r.cx, seg = r.es, off = r.dx;
      r.cx = g.handler_mask;
      r.es = g.handler_seg;
      r.dx = g.handler_off;
      g.handler_mask = mask;
      g.handler_seg = seg;
      g.handler_off = off;
      break;
    }
    case 0x24:
      r.bx = 0x0820;  // version 8.20
      r.cx = 0x0400;  // PS/2 mouse, no interrupt line
      break;
    default:
      break;
  }
}

void mouse_set_present(bool present) {
  g.present = present;
  ++g.generation;
}

void mouse_input_move(int x, int y) {
  if (!g.present) return;
  // Mickeys count the motion of the device, also beyond the ranges.
  if (!g.have_input) {
    g.input_x = g.x;
    g.input_y = g.y;
    g.have_input = true;
  }
  long dx = static_cast<long>(x) - g.input_x;
  long dy = static_cast<long>(y) - g.input_y;
  g.input_x = x;
  g.input_y = y;
  g.acc_x += dx * g.ratio_x;
  g.acc_y += dy * g.ratio_y;
  g.mickeys_x += g.acc_x / 8;
  g.mickeys_y += g.acc_y / 8;
  g.acc_x %= 8;
  g.acc_y %= 8;
  // The backends report absolute places: the pointer goes there even when the
  // device did not move since the program set the position itself.
  int nx = std::clamp(x, g.min_x, g.max_x);
  int ny = std::clamp(y, g.min_y, g.max_y);
  const bool placed = nx != g.x || ny != g.y;
  if (placed) {
    g.x = nx;
    g.y = ny;
    ++g.generation;
  }
  if (dx == 0 && dy == 0 && !placed) return;
  note_input();
  call_handler(1);
}

void mouse_input_button(int button, bool down) {
  if (!g.present || button < 0 || button >= kButtonSlots) return;
  unsigned bit = 1u << button;
  if (((g.buttons & bit) != 0) == down) return;  // no change
  note_input();
  ButtonCounts& c = g.counts[button];
  if (down) {
    g.buttons |= bit;
    ++c.presses;
    c.press_x = g.x;
    c.press_y = g.y;
  } else {
    g.buttons &= ~bit;
    ++c.releases;
    c.release_x = g.x;
    c.release_y = g.y;
  }
  call_handler((down ? 2u : 4u) << (2 * button));
}

void mouse_discard_presses() {
  for (auto& c : g.counts) c.presses = c.releases = 0;
}

bool mouse_take_press() {
  bool pressed = false;
  for (const auto& c : g.counts) pressed = pressed || c.presses != 0;
  mouse_discard_presses();
  return pressed;
}

bool mouse_pointer_visible() { return g.present && g.show >= 0; }

void mouse_pointer_position(int* x, int* y) {
  if (x) *x = g.x;
  if (y) *y = g.y;
}

const uint16_t* mouse_pointer_image() { return g.image.data(); }

void mouse_pointer_hotspot(int* hx, int* hy) {
  if (hx) *hx = g.hot_x;
  if (hy) *hy = g.hot_y;
}

uint64_t mouse_generation() { return g.generation; }

void MouseDriverState::reset_driver() {
  show = -1;
  x = 320;
  y = 240;
  min_x = 0;
  max_x = 639;
  min_y = 0;
  max_y = 479;
  for (auto& c : counts) c = ButtonCounts{};
  ratio_x = 8;
  ratio_y = 16;
  acc_x = acc_y = 0;
  mickeys_x = mickeys_y = 0;
  threshold = 64;
  image = kArrowImage;
  hot_x = 1;
  hot_y = 1;
  handler_mask = handler_seg = handler_off = 0;
  ++generation;
}

void MouseDriverState::power_on() {
  buttons = 0;
  have_input = false;
  handler_regs = MouseRegs{};
  handlers.clear();
  reset_driver();
}

}  // namespace platform
