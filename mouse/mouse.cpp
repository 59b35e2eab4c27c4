/*
 * Wraps the INT 33h mouse driver and offers two ways to follow the mouse. Without a handler,
 * Position, Pressed and Released ask the driver directly. With one installed, the driver calls
 * MouseHandler, Save queues the event in a ring of eight slots, and GetEvent takes the oldest out
 * into event, button, x and y, which Pressed, InBox and others then read. Most calls do nothing
 * until a driver was found and Enable was called.
 */
#include "mouse/mouse.h"

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/mousedrv.h"

using platform::MouseRegs;

namespace {

MouseRegs Call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  MouseRegs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  platform::int33(r);
  return r;
}

// Press and release bits of the three buttons in the condition byte.
const uint8_t kPressBit[3] = {LEFT_PRESSED, RIGHT_PRESSED, MIDDLE_PRESSED};
const uint8_t kReleaseBit[3] = {LEFT_RELEASED, RIGHT_RELEASED, MIDDLE_RELEASED};

}  // namespace

// Service 0 resets the driver and returns 0 in AX when there is none. The object starts disabled,
// with the pointer counted as hidden.
Mouse::Mouse() : Buffer{}, eventMask(0), eventHandler(nullptr), Click{}, Info{} {
  MouseRegs r = Call(0);
  buttons = static_cast<uint8_t>(r.bx);
  visible = 0;
  exists = r.ax != 0 ? 1 : 0;
  if (exists) {
    // Take out the handler that was there before and keep it for the end.
    MouseRegs h;
    // Service 0x14 exchanges handlers: it sets the given mask and address and returns the former
    // ones in the same registers.
    h.ax = 0x14;
    h.cx = 0;
    h.es = 0;
    h.dx = 0;
    platform::int33(h);
    oldeventmask = h.cx;
    oldeventseg = h.es;
    oldeventoff = h.dx;
    MouseRegs i = Call(0x24);
    Info.majorvers = static_cast<uint8_t>(i.bx >> 8);
    Info.minorvers = static_cast<uint8_t>(i.bx & 0xff);
    Info.type = static_cast<uint8_t>(i.cx >> 8);
    Info.irq = static_cast<uint8_t>(i.cx & 0xff);
  }
}

Mouse::~Mouse() {
  if (!exists) return;
  // The reset also drops the current handler, so the former one can go back only after it.
  Call(0);
  if (oldeventmask != 0) {
    MouseRegs h;
    h.ax = 0x14;
    h.cx = static_cast<uint16_t>(oldeventmask);
    h.es = static_cast<uint16_t>(oldeventseg);
    h.dx = static_cast<uint16_t>(oldeventoff);
    platform::int33(h);
  }
}

int Mouse::Exists() { return exists; }

int Mouse::LB_Dn() { return button & 1; }

// InstallHandler keeps its mask and function, so a handler that Disable took out comes back here.
void Mouse::Enable() {
  if (enabled) return;
  if (eventMask != 0 && !handlerInstalled) InstallHandler(eventMask, eventHandler);
  enabled = 1;
}

void Mouse::Disable() {
  if (!exists || !enabled) return;
  if (handlerInstalled) {
    ClearHandler();
    for (auto& c : Click) c.count = 0;
  }
  // Must come before enabled is cleared, since Hide does nothing on a disabled mouse.
  Hide();
  enabled = 0;
}

void Mouse::Show() {
  if (!exists || !enabled) return;
  Call(1);
  if (visible < 1) visible++;
}

void Mouse::Hide() {
  // The driver counts hide calls, and two would need two shows; visible stays at 0 or 1 so that
  // one Show is enough.
  if (!exists || !enabled || visible < 1) return;
  Call(2);
  visible--;
}

void Mouse::Move(int nx, int ny) {
  if (!exists || !enabled) return;
  Call(4, 0, static_cast<uint16_t>(nx), static_cast<uint16_t>(ny));
}

namespace {

// Press (service 5) or release (service 6) data of button b; the place is
// remembered only when something happened.
int ButtonData(Mouse& m, uint16_t service, int b) {
  MouseRegs r = Call(service, static_cast<uint16_t>(b));
  m.button = static_cast<uint8_t>(r.ax);
  if (r.bx != 0) {
    m.x = static_cast<int16_t>(r.cx);
    m.y = static_cast<int16_t>(r.dx);
  }
  return r.bx;
}

}  // namespace

// Nonzero means pressed, but the value differs: with a handler it is the bit from the last
// GetEvent (8 for the right button), otherwise the driver's count of presses since it was last
// asked.
int Mouse::Pressed(int b) {
  if (!exists || !enabled) return 0;
  if (handlerInstalled && b >= 0 && b <= 2) return event & kPressBit[b];
  return ButtonData(*this, 5, b);
}

int Mouse::Released(int b) {
  if (!exists || !enabled) return 0;
  if (handlerInstalled && b >= 0 && b <= 2) return event & kReleaseBit[b];
  return ButtonData(*this, 6, b);
}

void Mouse::Position() {
  if (!exists || !enabled) return;
  MouseRegs r = Call(3);
  button = static_cast<uint8_t>(r.bx);
  x = static_cast<int16_t>(r.cx);
  y = static_cast<int16_t>(r.dx);
}

// The driver zeroes its counters at each reading, so these are mickeys since the last call; the
// signed cast turns 0xfffb into -5.
void Mouse::Motion() {
  if (!exists || !enabled) return;
  MouseRegs r = Call(0x0b);
  xcount = static_cast<int16_t>(r.cx);
  ycount = static_cast<int16_t>(r.dx);
}

// Tests the stored place, edges included, without asking the driver; fetch it first with Position
// or GetEvent.
int Mouse::InBox(int left, int top, int right, int bottom) {
  if (!exists || !enabled) return 0;
  return left <= x && x <= right && top <= y && y <= bottom ? 1 : 0;
}

void Mouse::Exclude(int left, int top, int right, int bottom) {
  if (!exists || !enabled) return;
  // The pointer is 16 pixels square and starts hotx left of x. With left 100, right 200 and hotx 7
  // it touches the box for x from 92 to 207.
  if (left + hotx - 15 <= x && x <= right + hotx && top + hoty - 15 <= y && y <= bottom + hoty)
    Hide();
  else
    Show();
}

void Mouse::xLimit(int min, int max) {
  if (!exists) return;
  Call(7, 0, static_cast<uint16_t>(min), static_cast<uint16_t>(max));
}

void Mouse::yLimit(int min, int max) {
  if (!exists) return;
  Call(8, 0, static_cast<uint16_t>(min), static_cast<uint16_t>(max));
}

void Mouse::MickToPix(int h, int v) {
  if (!exists) return;
  Call(0x0f, 0, static_cast<uint16_t>(h), static_cast<uint16_t>(v));
}

void Mouse::SetSpeedThreshold(int t) {
  if (!exists) return;
  Call(0x13, 0, 0, static_cast<uint16_t>(t));
}

void Mouse::SetGraphicsCursor(const GraphicsCursor& c) {
  if (!exists) return;
  MouseRegs r;
  r.ax = 9;
  r.bx = c.hotx;
  r.cx = c.hoty;
  platform::int33(r, c.image);
  hotx = c.hotx;
  hoty = c.hoty;
}

void Mouse::SetClickThreshold(uint16_t t) { clickThreshold = t; }

int Mouse::MultiClick(int b) {
  if (!exists || !enabled || b < 0 || b > 2) return 0;
  return Click[b].count;
}

// Exactly two: a third quick press makes this 0 again.
int Mouse::DoubleClick(int b) {
  if (!exists || !enabled || b < 0 || b > 2) return 0;
  return Click[b].count == 2 ? 1 : 0;
}

void Mouse::ClearClick(int b) {
  if (!exists || !enabled || b < 0 || b > 2) return;
  Click[b].count = 0;
}

void Mouse::InstallHandler(uint8_t mask, void (*fn)()) {
  if (!exists) return;
  MouseRegs r;
  r.ax = 0x14;
  r.cx = mask;
  platform::farpointer(fn, &r.es, &r.dx);
  platform::int33(r);
  handlerInstalled = 1;
  HeadPtr = TailPtr = 0;
  eventMask = mask;
  eventHandler = fn;
}

// eventMask and eventHandler stay as they are for Enable; events still waiting are dropped.
void Mouse::ClearHandler() {
  if (!exists) return;
  MouseRegs r;
  r.ax = 0x14;
  r.cx = 0;
  r.es = 0;
  r.dx = 0;
  platform::int33(r);
  handlerInstalled = 0;
  HeadPtr = TailPtr = 0;
}

void Mouse::GetEvent() {
  if (!exists || !enabled) return;
  // An empty queue clears the event and the motion, but the place and buttons of the last event
  // stay.
  if (HeadPtr == TailPtr) {
    event = 0;
    xcount = ycount = 0;
    return;
  }
  const MouseEvent& e = Buffer[TailPtr];
  event = e.event;
  button = e.button;
  x = e.x;
  y = e.y;
  xcount = e.xcount;
  ycount = e.ycount;
  if (e.time != 0) {
    int b = (e.event & LEFT_PRESSED) ? 0 : (e.event & RIGHT_PRESSED) ? 1 : 2;
    int32_t diff = static_cast<int32_t>(static_cast<uint32_t>(e.time) - static_cast<uint32_t>(Click[b].time));
    // With the threshold at 250, presses at 1000, 1200 and 1600 ms give counts 1, 2 and 1.
    // Counting happens as events are taken out, so MultiClick knows nothing of presses still
    // queued.
    if (diff < clickThreshold)
      Click[b].count = static_cast<uint8_t>(Click[b].count + 1);
    else
      Click[b].count = 1;
    Click[b].time = e.time;
  }
  TailPtr = static_cast<uint8_t>(TailPtr + 1 == 8 ? 0 : TailPtr + 1);
}

void Mouse::ClearEvent() {
  event = 0;
  button = 0;
  x = y = 0;
  xcount = ycount = 0;
}

// Drops waiting events only; the event last taken out and the click counts remain.
void Mouse::ClearBuffer() { HeadPtr = TailPtr = 0; }

void Mouse::Save(int ev, int btn, int ex, int ey, int exc, int eyc) {
  // One slot stays empty to tell full from empty, so seven events fit and a further one is lost.
  if (HeadPtr + 1 == TailPtr || (HeadPtr == 7 && TailPtr == 0)) return;
  int32_t time = 0;
  if (ev & (LEFT_PRESSED | RIGHT_PRESSED | MIDDLE_PRESSED)) {
    platform::dostime t;
    platform::gettime(&t);
    time = t.ti_hour * 3600000 + t.ti_min * 60000 + t.ti_sec * 1000 + t.ti_hund * 10;
    // Left button with shift state 2 gives 1 + 32 + 8 = 41; the cast to a byte below keeps only
    // the low four shift bits.
    int shift = platform::bioskey_shift();
    btn += shift << 4;
    if (shift & 3) btn += 8;
  }
  MouseEvent& e = Buffer[HeadPtr];
  e.event = static_cast<uint8_t>(ev);
  e.button = static_cast<uint8_t>(btn);
  e.x = static_cast<uint16_t>(ex);
  e.y = static_cast<uint16_t>(ey);
  e.xcount = static_cast<uint16_t>(exc);
  e.ycount = static_cast<uint16_t>(eyc);
  e.time = time;
  // Moved last, so GetEvent never meets a slot that is only partly filled.
  HeadPtr = static_cast<uint8_t>(HeadPtr + 1 == 8 ? 0 : HeadPtr + 1);
}

void MouseHandler() {
  const MouseRegs& r = platform::handlerregs();
  mouse.Save(r.ax, r.bx, r.cx, r.dx, r.di, r.si);
}

// Pointer shapes.
const uint16_t defaultimage[32] = {
    0x3fff, 0x1fff, 0x0fff, 0x07ff, 0x03ff, 0x01ff, 0x00ff, 0x007f,
    0x003f, 0x001f, 0x01ff, 0x10ff, 0x30ff, 0x787f, 0xf87f, 0xfc7f,
    0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7c00, 0x7e00, 0x7f00,
    0x7f80, 0x7c00, 0x6c00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000};
const uint16_t hourglassimage[32] = {
    0x8001, 0x8001, 0xc003, 0xc003, 0xe007, 0xf00f, 0xf81f, 0xf81f,
    0xf81f, 0xf81f, 0xf00f, 0xe007, 0xc003, 0xc003, 0x8001, 0x8001,
    0x0000, 0x3ffc, 0x1008, 0x1c38, 0x0ff0, 0x07e0, 0x0240, 0x0240,
    0x0240, 0x0240, 0x0520, 0x0890, 0x1188, 0x17e8, 0x3ffc, 0x0000};
const uint16_t handimage[32] = {
    0xf3ff, 0xe1ff, 0xe1ff, 0xe1ff, 0xe1ff, 0xe04f, 0xe001, 0xe000,
    0x8000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0c00, 0x1200, 0x1200, 0x1200, 0x1200, 0x13b0, 0x124e, 0x1249,
    0x7249, 0x9001, 0x9001, 0x9001, 0x8001, 0x8001, 0x8001, 0xffff};
// The screen mask is all ones and keeps the background, so the cross inverts what lies under it.
const uint16_t crossimage[32] = {
    0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff,
    0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff,
    0x8002, 0x4004, 0x2008, 0x1010, 0x0820, 0x0440, 0x0280, 0x0000,
    0x0280, 0x0440, 0x0820, 0x1010, 0x2008, 0x4004, 0x8002, 0x0000};

const GraphicsCursor gdef = {1, 1, defaultimage};
const GraphicsCursor hourglass = {7, 7, hourglassimage};
const GraphicsCursor hand = {7, 0, handimage};
const GraphicsCursor cross = {7, 7, crossimage};
