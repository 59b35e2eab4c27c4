// The mouse: one global object, `mouse`, through which the whole system sees
// the mouse driver.
#pragma once

#include <cstdint>

struct MouseEvent {
  uint8_t event;    // the driver's condition bits
  uint8_t button;   // buttons in bits 0-2, bit 3 a Shift key down, bits 4-7 shift state
  uint16_t x, y;    // pixels
  uint16_t xcount, ycount;  // mickeys
  int32_t time;     // ms since midnight of a press, 0 for other events
};

struct MouseClick {
  uint8_t count;  // presses in the current multiple click
  int32_t time;   // time of the last press of the button
};

struct MouseInfo {
  uint8_t type;
  uint8_t majorvers;
  uint8_t minorvers;
  uint8_t irq;
};

struct GraphicsCursor {
  uint8_t hotx, hoty;
  const uint16_t* image;  // 16 words screen mask, then 16 words pointer mask
};

// Condition bits of the driver.
enum : uint8_t {
  MOUSE_MOVED = 1,
  LEFT_PRESSED = 2,
  LEFT_RELEASED = 4,
  RIGHT_PRESSED = 8,
  RIGHT_RELEASED = 16,
  MIDDLE_PRESSED = 32,
  MIDDLE_RELEASED = 64
};

class Mouse {
 public:
  MouseEvent Buffer[8];
  uint8_t eventMask;
  void (*eventHandler)();
  MouseClick Click[3];
  MouseInfo Info;

  // The driver's view of the mouse, kept between calls. A fresh start of
  // the system builds a fresh Mouse, so these start from their values here.
  uint8_t exists = 0;
  uint8_t enabled = 0;
  uint8_t visible = 0;
  uint8_t buttons = 0;
  uint8_t button = 0;
  int x = 0, y = 0;
  int xcount = 0, ycount = 0;
  uint8_t hotx = 0, hoty = 0;
  int oldeventmask = 0, oldeventseg = 0, oldeventoff = 0;
  uint16_t clickThreshold = 250;
  uint8_t handlerInstalled = 0;
  uint8_t HeadPtr = 0, TailPtr = 0;
  uint8_t event = 0;

  Mouse();
  ~Mouse();

  int Exists();
  int LB_Dn();
  void Enable();
  void Disable();
  void Show();
  void Hide();
  void Move(int x, int y);
  int Pressed(int b);
  int Released(int b);
  void Position();
  void Motion();
  int InBox(int left, int top, int right, int bottom);
  void Exclude(int left, int top, int right, int bottom);
  void xLimit(int min, int max);
  void yLimit(int min, int max);
  void MickToPix(int h, int v);
  void SetSpeedThreshold(int t);
  void SetGraphicsCursor(const GraphicsCursor& c);
  void SetClickThreshold(uint16_t t);
  int MultiClick(int b);
  int DoubleClick(int b);
  void ClearClick(int b);
  void InstallHandler(uint8_t mask, void (*fn)());
  void ClearHandler();
  void GetEvent();
  void ClearEvent();
  void ClearBuffer();
  void Save(int event, int button, int x, int y, int xcount, int ycount);
};

// The handler the driver calls in event mode.
void MouseHandler();

extern Mouse& mouse;

// Hides the pointer while a drawing lasts: the pointer goes when it is made
// and comes back when it ends, also when the drawing leaves early. Hide and
// Show do not nest, so the pointer is shown at the end even if it was hidden
// before; draw within one guard at a time.
class PointerHidden {
 public:
  PointerHidden() { mouse.Hide(); }
  ~PointerHidden() { mouse.Show(); }
  PointerHidden(const PointerHidden&) = delete;
  PointerHidden& operator=(const PointerHidden&) = delete;
};

extern const uint16_t defaultimage[32];
extern const uint16_t hourglassimage[32];
extern const uint16_t handimage[32];
extern const uint16_t crossimage[32];
extern const GraphicsCursor gdef;
extern const GraphicsCursor hourglass;
extern const GraphicsCursor hand;
extern const GraphicsCursor cross;
