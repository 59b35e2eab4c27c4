// The machine's one reset: what a new DOS process finds, and what it keeps
// from the program before it.
#include <gtest/gtest.h>

#include <memory>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "platform/mousedrv.h"
#include "tests/support.h"

namespace {

// Dirties the platform layer as a finished program would, calls reset_machine once and asks the
// same public calls what went back to its start value and what stayed. The fixture gives each test
// a fresh machine on a quiet backend with the home drive mounted. Everything checked is global
// state, so the fixture also has to undo what a test changes before the next one starts.
void Handler() {}

class MachineResetTest : public testsupport::HomeDriveTest {
 protected:
  void SetUp() override {
    backend_ = testsupport::FreshMachineOn<testsupport::QuietBackend>();
    home_.Mount();
  }
  void TearDown() override {
    HomeDriveTest::TearDown();
    // A reset keeps the mouse setting, so the test that takes the mouse away would otherwise leave
    // later tests without one.
    platform::mouse_set_present(true);
    platform::set_backend(nullptr);
  }
  testsupport::QuietBackend* backend_ = nullptr;
};

TEST_F(MachineResetTest, ANewProcessFindsAFreshMachineButWhatDosAndTheHardwareKeep) {
  // What a program leaves behind.
  int driver = platform::VGA, mode = platform::VGAHI;
  platform::initgraph(&driver, &mode, "");
  ASSERT_EQ(platform::graphresult(), platform::grOk);
  platform::setcolor(platform::RED);
  platform::setfillstyle(platform::SOLID_FILL, platform::GREEN);
  platform::bar(0, 0, 9, 9);
  platform::settextjustify(platform::CENTER_TEXT, platform::CENTER_TEXT);
  platform::setstrokedfontenabled(false);
  platform::key_input('x');
  platform::set_shift_state(3);
  platform::MouseRegs r;
  r.ax = 1;
  platform::int33(r);  // pointer shown
  platform::mouse_input_move(100, 50);
  platform::mouse_input_button(0, true);
  uint16_t seg = 0, off = 0;
  // Hands out a segment and offset that stand for Handler; the same pair is looked up after the
  // reset and must then give null.
  platform::farpointer(Handler, &seg, &off);
  platform::request_quit();  // the window closed, and nobody took it yet
  ASSERT_EQ(platform::dos_chdir("C:\\POV"), 0);
  platform::ffblk search;
  ASSERT_EQ(platform::dos_findfirst("C:\\*.*", &search, platform::FA_DIREC), 0);
  platform::cputs_text("the last program's report");
  testsupport::QuietBackend* const before = backend_;

  platform::reset_machine();

  // Fresh: graphics, keyboard, mouse driver, searches, a close not taken.
  EXPECT_FALSE(platform::ingraphmode());
  // The point (5, 5) lies inside the green bar from (0, 0) to (9, 9), so black proves that the
  // picture is gone.
  EXPECT_EQ(platform::getpixel(5, 5), platform::BLACK);
  EXPECT_EQ(platform::getcolor(), platform::WHITE);
  EXPECT_TRUE(platform::strokedfontavailable());
  platform::setgraphmode(platform::VGAHI);
  EXPECT_EQ(platform::graphresult(), platform::grNoInitGraph) << "graphics mode was never entered";
  EXPECT_EQ(platform::kbhit(), 0);
  EXPECT_EQ(platform::bioskey_shift(), 0);
  EXPECT_FALSE(platform::mouse_pointer_visible());
  int x = 0, y = 0;
  platform::mouse_pointer_position(&x, &y);
  // The middle of a 640 by 480 screen; the pointer was last moved to (100, 50).
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 240);
  // The registers still hold the earlier call, so they are cleared before function 3 reads the
  // buttons. Button 0 was pressed and not released, which without the reset would show as bit 0 of
  // bx.
  r = platform::MouseRegs{};
  r.ax = 3;
  platform::int33(r);
  EXPECT_EQ(r.bx, 0) << "no button held";
  EXPECT_EQ(platform::handlerat(seg, off), nullptr) << "the handlers of the last program are gone";
  EXPECT_EQ(platform::dos_findnext(&search), -1) << "its searches are closed";
  EXPECT_FALSE(platform::take_close_asked()) << "a close of the last run is not the next run's";

  // Kept: the backend, the drives and current directories, the text screen.
  EXPECT_EQ(platform::backend(), before);
  EXPECT_EQ(platform::dos_mount_root('C'), home_.path());
  // Drives count from 0 here, so 2 is C:.
  EXPECT_EQ(platform::getdisk(), 2);
  EXPECT_EQ(testsupport::Cwd(), "C:\\POV");
  EXPECT_EQ(platform::textscreen_line(1).rfind("the last program's report", 0), 0u);
}

TEST_F(MachineResetTest, AMachineWithoutAMouseStaysWithoutOne) {
  platform::mouse_set_present(false);
  platform::reset_machine();
  platform::MouseRegs r;
  platform::int33(r);
  EXPECT_EQ(r.ax, 0) << "the reset of the driver finds none";
}

}  // namespace
