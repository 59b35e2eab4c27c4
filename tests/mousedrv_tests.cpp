// The mouse driver's services as the system's Mouse class uses them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "platform/mousedrv.h"
#include "backends/present.h"
#include "tests/support.h"

using platform::int33;
using platform::MouseRegs;

namespace {

using testsupport::IdleHookBackend;

// Runs one driver service and hands back the registers as the service left them: ax picks the
// service, the rest are its arguments. The driver keeps its state between calls, so the tests
// below are sequences in which the order of calls matters.
MouseRegs call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t es = 0) {
  MouseRegs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.es = es;
  int33(r);
  return r;
}

void click_at(int x, int y, int button = 0) {
  platform::mouse_input_move(x, y);
  platform::mouse_input_button(button, true);
  platform::mouse_input_button(button, false);
}

// What the installed test handler saw, one entry per call.
std::vector<platform::MouseRegs> g_calls;
// The registers are copied at each call, because a later call brings new ones. The list is global
// since farpointer takes a plain function, which can carry no state of its own.
void RecordingHandler() { g_calls.push_back(platform::handlerregs()); }
void OtherHandler() {}

class MouseDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_ = testsupport::FreshMachineOn<IdleHookBackend>();
    platform::mouse_set_present(true);
    // Service 0 puts back the driver's defaults: pointer hidden at (320, 240), no handler
    // installed. The list of calls is global and would otherwise keep the entries of the test
    // before.
    call(0);
    g_calls.clear();
  }
  void TearDown() override {
    platform::set_backend(nullptr);
    testsupport::FreshMachine();
    platform::mouse_set_present(true);
  }
  IdleHookBackend* backend_ = nullptr;
};

TEST_F(MouseDriverTest, ResetReportsDriverAndStartsHiddenInTheCentre) {
  // Showing and moving the pointer first gives the reset something to undo.
  call(1);
  platform::mouse_input_move(10, 10);
  MouseRegs r = call(0);
  EXPECT_EQ(r.ax, 0xffff);
  EXPECT_EQ(r.bx, 2);
  EXPECT_FALSE(platform::mouse_pointer_visible());
  r = call(3);
  EXPECT_EQ(r.cx, 320);
  EXPECT_EQ(r.dx, 240);
  int hx = -1, hy = -1;
  platform::mouse_pointer_hotspot(&hx, &hy);
  EXPECT_GE(hx, 0);
  EXPECT_LT(hx, 16);
  EXPECT_GE(hy, 0);
  EXPECT_LT(hy, 16);
  // The default arrow draws something.
  const uint16_t* image = platform::mouse_pointer_image();
  int pointer_bits = 0;
  // Words 16 to 31 are the pointer mask, one word for each row, so this counts rows with at least
  // one pixel set.
  for (int i = 16; i < 32; ++i) pointer_bits += image[i] != 0;
  EXPECT_GT(pointer_bits, 4);
}

TEST_F(MouseDriverTest, WithoutAMouseResetAnswersZeroAndNothingShows) {
  platform::mouse_set_present(false);
  MouseRegs r = call(0);
  EXPECT_EQ(r.ax, 0);
  call(1);
  EXPECT_FALSE(platform::mouse_pointer_visible());
  // Input that arrives while no mouse is present must not be stored: the press is still missing
  // after the driver comes back.
  platform::mouse_input_move(5, 5);
  platform::mouse_input_button(0, true);
  platform::mouse_set_present(true);
  r = call(5, 0);
  EXPECT_EQ(r.bx, 0);
}

// Counting visible as 0, the steps go 0, 0, -1, -2, -1, 0. A show at the top adds nothing, so a
// single hide afterwards is enough to hide the pointer.
TEST_F(MouseDriverTest, ShowAndHideKeepACounter) {
  call(1);
  EXPECT_TRUE(platform::mouse_pointer_visible());
  call(1);  // no higher than visible
  call(2);
  EXPECT_FALSE(platform::mouse_pointer_visible());
  call(2);
  call(1);
  EXPECT_FALSE(platform::mouse_pointer_visible()) << "two hides need two shows";
  call(1);
  EXPECT_TRUE(platform::mouse_pointer_visible());
}

TEST_F(MouseDriverTest, PressCountsSinceTheLastAskAndPlaceOfTheLastPress) {
  click_at(10, 20);
  click_at(30, 40);
  // Moves the pointer off the last press, so that the answer can be told from the current
  // position.
  platform::mouse_input_move(100, 100);
  MouseRegs r = call(5, 0);
  EXPECT_EQ(r.bx, 2);
  EXPECT_EQ(r.cx, 30);
  EXPECT_EQ(r.dx, 40);
  r = call(5, 0);
  EXPECT_EQ(r.bx, 0) << "the count restarts after each ask";
  EXPECT_EQ(r.cx, 30) << "the place of the last press stays";
  EXPECT_EQ(r.dx, 40);
  // Releases have their own count, untouched by the press asks.
  r = call(6, 0);
  EXPECT_EQ(r.bx, 2);
  EXPECT_EQ(r.cx, 30);
  r = call(6, 0);
  EXPECT_EQ(r.bx, 0);
}

TEST_F(MouseDriverTest, ButtonsAreCountedApartAndStateShows) {
  platform::mouse_input_move(50, 60);
  platform::mouse_input_button(1, true);
  platform::mouse_input_button(2, true);
  platform::mouse_input_button(1, true);  // no new press while held
  MouseRegs r = call(5, 0);
  EXPECT_EQ(r.bx, 0);
  // AX holds the buttons now down as bits: left 1, right 2, middle 4, hence 2 + 4 = 6.
  EXPECT_EQ(r.ax, 6) << "right and middle held";
  r = call(5, 1);
  EXPECT_EQ(r.bx, 1);
  EXPECT_EQ(r.cx, 50);
  EXPECT_EQ(r.dx, 60);
  r = call(5, 2);
  EXPECT_EQ(r.bx, 1);
  r = call(3);
  EXPECT_EQ(r.bx, 6);
  r = call(5, 7);  // no such button
  EXPECT_EQ(r.bx, 0);
}

TEST_F(MouseDriverTest, EmptyPollWaitsAndReportsWhatCameMeanwhile) {
  // The hook clicks while the driver idles. The poll finds nothing, idles once and then looks
  // again before it answers.
  backend_->on_idle = [](int) { click_at(200, 100); };
  MouseRegs r = call(5, 0);
  EXPECT_EQ(backend_->idles, 1);
  EXPECT_EQ(r.bx, 1) << "the press that came during the wait belongs to this answer";
  EXPECT_EQ(r.cx, 200);
  EXPECT_EQ(r.dx, 100);
  // A poll that finds something does not wait.
  backend_->on_idle = nullptr;
  click_at(1, 2);
  // One release comes from the click during the wait and one from the click at (1, 2).
  EXPECT_EQ(call(6, 0).bx, 2);
  EXPECT_EQ(backend_->idles, 1) << "a poll that finds something does not wait";
  MouseRegs released = call(6, 0);
  EXPECT_EQ(released.bx, 0);
  EXPECT_EQ(backend_->idles, 2) << "only the empty answer waited";
}

TEST_F(MouseDriverTest, RangesClampPositionAndAcceptSwappedLimits) {
  call(7, 0, 500, 100);  // swapped
  call(8, 0, 300, 50);
  MouseRegs r = call(3);
  EXPECT_EQ(r.cx, 320);
  EXPECT_EQ(r.dx, 240);
  // A position set by the program is clamped like input: 600 to 500 and 10 to 50.
  call(4, 0, 600, 10);
  r = call(3);
  EXPECT_EQ(r.cx, 500);
  EXPECT_EQ(r.dx, 50);
  platform::mouse_input_move(0, 479);
  r = call(3);
  EXPECT_EQ(r.cx, 100);
  EXPECT_EQ(r.dx, 300);
  // Narrowing the range moves a pointer that lies outside it.
  call(7, 0, 150, 160);
  r = call(3);
  EXPECT_EQ(r.cx, 150);
}

TEST_F(MouseDriverTest, AnInputPlaceWinsOverAPositionTheProgramSet) {
  platform::mouse_input_move(100, 100);
  call(0x0b);            // forget the motion so far
  call(4, 0, 320, 240);  // the program puts the pointer in the middle
  // The device has not moved since its last report, yet the pointer must go back from 320 to 100.
  // Comparing only with the last report would miss that, and the press would land at (320, 240).
  platform::mouse_input_move(100, 100);  // the device reports where it is
  platform::mouse_input_button(0, true);
  MouseRegs r = call(5, 0);
  EXPECT_EQ(r.bx, 1);
  EXPECT_EQ(r.cx, 100);
  EXPECT_EQ(r.dx, 100);
  r = call(0x0b);
  EXPECT_EQ(r.cx, 0);  // no motion of the device
}

TEST_F(MouseDriverTest, MickeysFollowTheRatioAndKeepTheRemainder) {
  platform::mouse_input_move(330, 250);  // +10, +10 at 8 and 16 mickeys per 8 pixels
  MouseRegs r = call(0x0b);
  // The registers are unsigned, so a move to the left or up reads as a large number until it is
  // cast.
  EXPECT_EQ(static_cast<int16_t>(r.cx), 10);
  EXPECT_EQ(static_cast<int16_t>(r.dx), 20);
  r = call(0x0b);
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(r.dx, 0);

  // Ten mickeys per 8 pixels make 1.25 for one pixel. Four single steps to the left give -5;
  // dropping the fraction at each step would give -4.
  call(0x0f, 0, 10, 10);
  for (int i = 1; i <= 4; ++i) platform::mouse_input_move(330 - i, 250);  // 4 x 1.25 mickeys
  r = call(0x0b);
  EXPECT_EQ(static_cast<int16_t>(r.cx), -5);
  EXPECT_EQ(r.dx, 0);
}

TEST_F(MouseDriverTest, MickeysCountMotionBeyondTheRange) {
  call(7, 0, 0, 100);
  platform::mouse_input_move(100, 240);
  // Reading the counters clears them, so the 40 below comes from the next move alone.
  call(0x0b);
  platform::mouse_input_move(140, 240);  // the pointer stays at 100
  MouseRegs r = call(0x0b);
  EXPECT_EQ(static_cast<int16_t>(r.cx), 40);
  r = call(3);
  EXPECT_EQ(r.cx, 100);
}

TEST_F(MouseDriverTest, FarPointersNameRegisteredHandlers) {
  uint16_t seg = 1, off = 1;
  platform::farpointer(nullptr, &seg, &off);
  EXPECT_EQ(seg, 0);
  EXPECT_EQ(off, 0);
  platform::farpointer(&RecordingHandler, &seg, &off);
  EXPECT_EQ(seg, platform::kHandlerSegment);
  EXPECT_NE(off, 0);
  EXPECT_EQ(platform::handlerat(seg, off), &RecordingHandler);
  uint16_t seg2, off2;
  platform::farpointer(&RecordingHandler, &seg2, &off2);
  EXPECT_EQ(off2, off) << "one function, one address";
  platform::farpointer(&OtherHandler, &seg2, &off2);
  EXPECT_NE(off2, off);
  // An address that farpointer did not hand out gives null, whether it is the segment or the
  // offset that does not match.
  EXPECT_EQ(platform::handlerat(0, 0), nullptr);
  EXPECT_EQ(platform::handlerat(seg, 0xffff), nullptr);
  EXPECT_EQ(platform::handlerat(0x2000, off), nullptr);
}

TEST_F(MouseDriverTest, ExchangeHandlerGivesBackThePreviousOne) {
  uint16_t seg, off;
  platform::farpointer(&RecordingHandler, &seg, &off);
  MouseRegs r = call(0x14, 0, 0x06, off, seg);
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(r.es, 0);
  EXPECT_EQ(r.dx, 0);
  // Installing mask 0 at address 0:0 takes the handler out and brings back what was there: the
  // mask in CX, the address in ES:DX.
  r = call(0x14, 0, 0, 0, 0);
  EXPECT_EQ(r.cx, 0x06);
  EXPECT_EQ(r.es, seg);
  EXPECT_EQ(r.dx, off);
  // Reset removes the handler.
  call(0x14, 0, 0x06, off, seg);
  call(0);
  r = call(0x14, 0, 0, 0, 0);
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(r.es, 0);
}

TEST_F(MouseDriverTest, HandlerIsCalledForMaskedEventsWithTheRegisters) {
  uint16_t seg, off;
  platform::farpointer(&RecordingHandler, &seg, &off);
  // 0x02 and 0x10 make mask 0x12. Events outside it still change the driver's state: the
  // unreported right press shows in BX as 1 + 2 = 3.
  call(0x14, 0, 0x02 | 0x10, off, seg);  // left press, right release
  platform::mouse_input_move(100, 50);
  EXPECT_TRUE(g_calls.empty()) << "motion is not in the mask";
  platform::mouse_input_button(1, true);
  EXPECT_TRUE(g_calls.empty()) << "right press is not in the mask";
  platform::mouse_input_button(0, true);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].ax, 0x02);
  EXPECT_EQ(g_calls[0].bx, 3);
  EXPECT_EQ(g_calls[0].cx, 100);
  EXPECT_EQ(g_calls[0].dx, 50);
  platform::mouse_input_button(1, false);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[1].ax, 0x10);
  EXPECT_EQ(g_calls[1].bx, 1);

  // Motion: SI vertical, DI horizontal mickeys.
  call(0x0b);
  call(0x14, 0, 0x01, off, seg);
  // From (100, 50) this is 8 pixels right and 4 down. At 8 and 16 mickeys per 8 pixels both come
  // to 8.
  platform::mouse_input_move(108, 54);
  ASSERT_EQ(g_calls.size(), 3u);
  EXPECT_EQ(g_calls[2].ax, 0x01);
  EXPECT_EQ(g_calls[2].di, 8);
  EXPECT_EQ(g_calls[2].si, 8);
}

TEST_F(MouseDriverTest, ConditionBitsOfEachButton) {
  uint16_t seg, off;
  platform::farpointer(&RecordingHandler, &seg, &off);
  call(0x14, 0, 0x7e, off, seg);
  // The rows alternate press and release, because a press of a button already held is no new
  // press. The press bit is 2 shifted left by twice the button number and the release bit is the
  // one above it: 32 and 64 for button 2.
  const struct {
    int button;
    bool down;
    uint16_t bit;
  } cases[] = {{0, true, 2}, {0, false, 4}, {1, true, 8}, {1, false, 16}, {2, true, 32}, {2, false, 64}};
  for (const auto& c : cases) {
    g_calls.clear();
    platform::mouse_input_button(c.button, c.down);
    ASSERT_EQ(g_calls.size(), 1u) << "button " << c.button << " down " << c.down;
    EXPECT_EQ(g_calls[0].ax, c.bit) << "button " << c.button << " down " << c.down;
  }
}

TEST_F(MouseDriverTest, DriverInformationIsVersion820OnPs2) {
  MouseRegs r = call(0x24);
  EXPECT_EQ(r.bx >> 8, 8);
  EXPECT_EQ(r.bx & 0xff, 0x20);
  EXPECT_EQ(r.cx >> 8, 4);
  EXPECT_EQ(r.cx & 0xff, 0);
}

TEST_F(MouseDriverTest, PointerShapeIsCopiedAndGenerationMoves) {
  uint16_t image[32];
  // The pattern repeats after 15 words, so words 5 and 20 both hold 0x5555, one in each mask.
  for (int i = 0; i < 32; ++i) image[i] = static_cast<uint16_t>(0x1111 * (i % 15));
  uint64_t g0 = platform::mouse_generation();
  MouseRegs r;
  r.ax = 9;
  r.bx = 7;
  r.cx = 3;
  int33(r, image);
  uint64_t g1 = platform::mouse_generation();
  EXPECT_NE(g1, g0);
  // Changing the program's array afterwards must not reach the driver's copy.
  image[5] = 0xdead;
  const uint16_t* shape = platform::mouse_pointer_image();
  EXPECT_EQ(shape[5], 0x5555);
  EXPECT_EQ(shape[20], 0x5555);
  int hx, hy;
  platform::mouse_pointer_hotspot(&hx, &hy);
  EXPECT_EQ(hx, 7);
  EXPECT_EQ(hy, 3);

  call(1);
  uint64_t g2 = platform::mouse_generation();
  EXPECT_NE(g2, g1);
  platform::mouse_input_move(10, 10);
  uint64_t g3 = platform::mouse_generation();
  EXPECT_NE(g3, g2);
  call(3);
  call(5, 0);
  EXPECT_EQ(platform::mouse_generation(), g3) << "asking changes nothing on screen";
}

TEST_F(MouseDriverTest, PresenterDrawsThePointerOnPaletteIndices) {
  platform::reset_machine();
  int driver = platform::VGA, mode = platform::VGAHI;
  platform::initgraph(&driver, &mode, "");
  ASSERT_EQ(platform::graphresult(), platform::grOk);
  platform::setfillstyle(platform::SOLID_FILL, platform::GREEN);  // index 2
  platform::bar(0, 0, 639, 479);

  // Row 0: screen mask clears the two leftmost pixels, pointer mask inverts
  // the first and third. Everything else is left alone.
  uint16_t image[32];
  for (int i = 0; i < 16; ++i) image[i] = 0xffff;
  for (int i = 16; i < 32; ++i) image[i] = 0;
  // A 0 bit in the screen mask sets the pixel to index 0, and a 1 bit in the pointer mask then
  // inverts it. 0x3fff clears columns 0 and 1; 0xa000 inverts columns 0 and 2.
  image[0] = 0x3fff;
  image[16] = 0xa000;
  MouseRegs r;
  r.ax = 9;
  r.bx = 2;  // hot spot (2, 0)
  r.cx = 0;
  int33(r, image);
  // With the hot spot's x at 2 the left column of the image falls on 102 - 2 = 100.
  call(4, 0, 102, 50);
  std::vector<uint32_t> out(640 * 480);
  backends::compose_rgb(out.data());
  EXPECT_EQ(out[50 * 640 + 100], platform::kPalette[2]) << "hidden pointer draws nothing";

  call(1);
  backends::compose_rgb(out.data());
  const uint32_t* row = &out[50 * 640];
  EXPECT_EQ(row[99], platform::kPalette[2]);
  // Index 0 inverted is 15; the uncleared 2 at column 102 inverts to 13.
  EXPECT_EQ(row[100], platform::kPalette[15]) << "cleared, then inverted";
  EXPECT_EQ(row[101], platform::kPalette[0]) << "cleared";
  EXPECT_EQ(row[102], platform::kPalette[2 ^ 15]) << "inverted";
  EXPECT_EQ(row[103], platform::kPalette[2]);
  EXPECT_EQ(out[51 * 640 + 100], platform::kPalette[2]);
  EXPECT_EQ(platform::framebuffer()[50 * 640 + 100], 2) << "never drawn into the framebuffer";

  // At the screen's edge the pointer is clipped.
  call(4, 0, 0, 479);
  backends::compose_rgb(out.data());
  // The image now starts at x = -2, so its third column, the inverted one, is what lands on x = 0;
  // its rows below 479 have no place on the screen.
  EXPECT_EQ(out[479 * 640 + 0], platform::kPalette[2 ^ 15]);
  platform::closegraph();
  platform::reset_machine();
}

}  // namespace
