// The Mouse class over the platform's mouse driver.
#include <gtest/gtest.h>

#include "mouse/mouse.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/mousedrv.h"
#include "tests/support.h"

using testsupport::SystemTest;

namespace {

// Input enters through the platform's mouse_input calls and is read back through the mouse object.
// A press reaches mouse.x and mouse.y when Pressed asks for it; InBox and Exclude then judge that
// stored place.
class MouseTest : public SystemTest {
 protected:
  // The move comes first so that the press and the release are both recorded at (x, y); letting go
  // lets the next call count as a new press.
  void Press(int b, int x, int y) {
    platform::mouse_input_move(x, y);
    platform::mouse_input_button(b, true);
    platform::mouse_input_button(b, false);
  }
};

TEST_F(MouseTest, InBoxIsInclusiveOnEveryEdge) {
  struct Case {
    int x, y, want;
  } cases[] = {
      {10, 20, 1}, {30, 40, 1}, {10, 40, 1}, {30, 20, 1}, {20, 30, 1},
      {9, 30, 0},  {31, 30, 0}, {20, 19, 0}, {20, 41, 0},
  };
  for (const Case& c : cases) {
    Press(0, c.x, c.y);
    // Asking takes the press out of the count and stores its place; without it InBox would judge
    // the place of the row before.
    ASSERT_EQ(mouse.Pressed(0), 1);
    EXPECT_EQ(mouse.InBox(10, 20, 30, 40), c.want) << c.x << "," << c.y;
  }
}

TEST_F(MouseTest, PressedCountsSinceTheLastAskAndKeepsThePlace) {
  Press(0, 100, 120);
  Press(0, 200, 220);
  EXPECT_EQ(mouse.Pressed(0), 2);
  EXPECT_EQ(mouse.x, 200);
  EXPECT_EQ(mouse.y, 220);
  platform::mouse_input_move(5, 5);
  // An empty answer leaves the place alone: x stays 200 although the pointer has moved to 5.
  EXPECT_EQ(mouse.Pressed(0), 0);
  EXPECT_EQ(mouse.x, 200);
  EXPECT_EQ(mouse.y, 220);
  // The right button is counted apart.
  Press(1, 50, 60);
  EXPECT_EQ(mouse.Pressed(0), 0);
  EXPECT_EQ(mouse.Pressed(1), 1);
  EXPECT_EQ(mouse.Released(1), 1);
  EXPECT_EQ(mouse.x, 50);
}

// The driver counts hides, so two of them need two shows; the class has to hold back repeated
// calls for one Show to undo three Hides.
TEST_F(MouseTest, ShowAndHideDoNotNest) {
  mouse.Hide();
  mouse.Hide();
  mouse.Hide();
  EXPECT_FALSE(platform::mouse_pointer_visible());
  mouse.Show();
  EXPECT_TRUE(platform::mouse_pointer_visible());
  EXPECT_EQ(mouse.visible, 1);
  mouse.Show();
  mouse.Show();
  mouse.Hide();
  EXPECT_FALSE(platform::mouse_pointer_visible());
  EXPECT_EQ(mouse.visible, 0);
}

TEST_F(MouseTest, DisabledMouseDoesNothing) {
  mouse.Disable();
  Press(0, 10, 10);
  EXPECT_EQ(mouse.Pressed(0), 0);
  EXPECT_EQ(mouse.InBox(0, 0, 639, 479), 0);
  mouse.Show();
  EXPECT_FALSE(platform::mouse_pointer_visible());
}

// With the hot spot at (1, 1) the 16-pixel image covers x - 1 to x + 14. At x = 86 that is 85 to
// 100, which touches the box; at 85 it ends at 99.
TEST_F(MouseTest, ExcludeHidesOnlyWhenThePointerImageOverlaps) {
  mouse.SetGraphicsCursor(gdef);  // hot spot (1, 1)
  struct Case {
    int x, y;
    bool visible;
  } cases[] = {
      {100, 100, false},  // inside
      {86, 100, false},   // image reaches the left edge: 100 + 1 - 15 = 86
      {85, 100, true},
      {201, 150, false},  // right edge + hot x
      {202, 150, true},
      {150, 86, false},
      {150, 85, true},
      {150, 201, false},
      {150, 202, true},
  };
  for (const Case& c : cases) {
    mouse.Show();
    mouse.x = c.x;
    mouse.y = c.y;
    mouse.Exclude(100, 100, 200, 200);
    EXPECT_EQ(platform::mouse_pointer_visible(), c.visible) << c.x << "," << c.y;
  }
}

TEST_F(MouseTest, ShapesCarryTheirHotSpots) {
  struct Case {
    const GraphicsCursor* c;
    int hx, hy;
  } cases[] = {{&gdef, 1, 1}, {&hourglass, 7, 7}, {&hand, 7, 0}, {&cross, 7, 7}};
  for (const Case& c : cases) {
    mouse.SetGraphicsCursor(*c.c);
    int hx = -1, hy = -1;
    platform::mouse_pointer_hotspot(&hx, &hy);
    EXPECT_EQ(hx, c.hx);
    EXPECT_EQ(hy, c.hy);
    EXPECT_EQ(mouse.hotx, c.hx);
    EXPECT_EQ(platform::mouse_pointer_image()[0], c.c->image[0]);
    EXPECT_EQ(platform::mouse_pointer_image()[31], c.c->image[31]);
  }
  // Word 16 starts the pointer mask; 0x8002 sets columns 0 and 14, counted from the left at bit
  // 15.
  EXPECT_EQ(crossimage[16], 0x8002);
  EXPECT_EQ(handimage[31], 0xffff);
}

TEST_F(MouseTest, ClearEventForgetsThePlace) {
  Press(0, 300, 200);
  mouse.Pressed(0);
  mouse.ClearEvent();
  EXPECT_EQ(mouse.x, 0);
  EXPECT_EQ(mouse.y, 0);
  EXPECT_EQ(mouse.button, 0);
}

// --- Event mode: the handler fills the ring buffer. ---

class MouseEventModeTest : public MouseTest {
 protected:
  // Mask and handler are set while the mouse is disabled, because Enable is the call that installs
  // them. 0x7f is motion (1) plus a press and a release bit for three buttons (2 to 64).
  void SetUpFixture() override {
    mouse.Disable();
    mouse.eventMask = 0x7f;
    mouse.eventHandler = MouseHandler;
    mouse.Enable();
    ASSERT_EQ(mouse.handlerInstalled, 1);
  }
};

TEST_F(MouseEventModeTest, TheEighthWaitingEventIsDropped) {
  // x runs from 10 to 17; the queue keeps the seven oldest, so 17 is lost and 16 is the last to
  // come out.
  for (int i = 0; i < 8; i++) platform::mouse_input_move(10 + i, 20);
  for (int i = 0; i < 7; i++) {
    mouse.GetEvent();
    EXPECT_EQ(mouse.event, MOUSE_MOVED);
    EXPECT_EQ(mouse.x, 10 + i);
  }
  mouse.GetEvent();
  EXPECT_EQ(mouse.event, 0);
  EXPECT_EQ(mouse.x, 16);  // an empty queue keeps the place
}

TEST_F(MouseEventModeTest, ClicksCountWithinTheThreshold) {
  // In event mode Pressed and Released answer for the event that GetEvent took from the queue, so
  // each half of the click is fetched before it is asked about.
  auto click = [&](uint64_t at) {
    backend_->clock = at;
    platform::mouse_input_button(0, true);
    mouse.GetEvent();
    EXPECT_NE(mouse.Pressed(0), 0);
    platform::mouse_input_button(0, false);
    mouse.GetEvent();
    EXPECT_NE(mouse.Released(0), 0);
  };
  click(1000);
  click(1100);
  click(1200);
  EXPECT_EQ(mouse.MultiClick(0), 3);
  // Gaps of 100 add up, and the gap of 300 before 1500 starts again at 1. DoubleClick wants
  // exactly two, so a count of 3 gives 0.
  EXPECT_EQ(mouse.DoubleClick(0), 0);
  click(1500);
  EXPECT_EQ(mouse.MultiClick(0), 1);
  click(1600);
  EXPECT_EQ(mouse.DoubleClick(0), 1);
  EXPECT_EQ(mouse.MultiClick(1), 0);
}

TEST_F(MouseEventModeTest, PressesCarryTheShiftState) {
  platform::set_shift_state(2);  // left Shift
  platform::mouse_input_button(1, true);
  mouse.GetEvent();
  EXPECT_EQ(mouse.event, RIGHT_PRESSED);
  EXPECT_EQ(mouse.button, 2 + 8 + (2 << 4));
  platform::set_shift_state(0);
}

TEST_F(MouseEventModeTest, DisableTakesTheHandlerOut) {
  platform::mouse_input_button(0, true);
  mouse.GetEvent();
  mouse.Disable();
  EXPECT_EQ(mouse.handlerInstalled, 0);
  platform::MouseRegs r;
  r.ax = 0x14;
  platform::int33(r);  // exchange with nothing: tells what was installed
  // CX brings back the old event mask; it would be 0x7f if the handler were still in.
  EXPECT_EQ(r.cx, 0);
}

TEST(MouseNoDriver, EveryMemberIsANoOperation) {
  platform::reset_machine();
  platform::mouse_set_present(false);
  {
    Mouse m;
    EXPECT_EQ(m.Exists(), 0);
    m.Enable();
    platform::mouse_input_button(0, true);
    EXPECT_EQ(m.Pressed(0), 0);
    EXPECT_EQ(m.InBox(-1000, -1000, 1000, 1000), 0);
  }
  platform::mouse_set_present(true);
  platform::reset_machine();
}

TEST(MouseDriverHandover, TheKeptHandlerIsGivenBackAtTheEnd) {
  platform::reset_machine();
  static int calls = 0;
  // The plus turns the lambda into a plain function pointer; it captures nothing, which is why
  // calls is static.
  auto before = +[] { calls++; };
  {
    Mouse m;
    EXPECT_EQ(m.oldeventmask, 0);  // the reset at construction leaves none to keep
    // As if a handler had been kept at construction.
    uint16_t seg = 0, off = 0;
    platform::farpointer(before, &seg, &off);
    m.oldeventmask = MOUSE_MOVED;
    m.oldeventseg = seg;
    m.oldeventoff = off;
    // While m lives the kept handler is not installed. Its destructor puts it back with the motion
    // mask, so the next move raises calls to 1.
    platform::mouse_input_move(3, 3);
    EXPECT_EQ(calls, 0);
  }
  platform::mouse_input_move(4, 4);
  EXPECT_EQ(calls, 1);
  platform::reset_machine();
}

}  // namespace
