// On-line help: the help mode, which explains the screen element clicked on.
#include "help/thelp.h"

#include "mouse/mouse.h"
#include "options/formkit.h"
#include "platform/graphics.h"
#include "screen/dialogkit.h"
#include "screen/tdisplay.h"

using namespace platform;

// Polls the mouse until a right press. The left button is asked first, so a waiting left press is
// answered before a right one ends the mode.
void THelp::MainHelpLoop() {
  Display.StatusLine("CHOOSE TOPIC ON-SCREEN, RIGHT CLICK CANCELS");
  mouse.SetGraphicsCursor(cross);
  for (;;) {
    if (mouse.Pressed(0)) {
      DoHelp();
    } else if (mouse.Pressed(1)) {
      break;
    }
  }
  mouse.SetGraphicsCursor(gdef);
  mouse.ClearBuffer();
  DropIgnoredPresses();
}

void THelp::DoHelp() {
  // Cleared first, so a click outside every group opens no window.
  HChoice = 0;
  bool inGroup = false;
  for (const THelpTopic& t : HelpTopics()) {
    const bool hit = mouse.InBox(t.Left, t.Top, t.Right, t.Bottom) != 0;
    if (t.Group) {
      // Topics of a group that was not hit are passed over, since inGroup is still false. Once a
      // group is hit, the next group ends the search and the general topic stays chosen.
      if (inGroup) break;  // the group ends without a more specific topic
      inGroup = hit;
      if (hit) HChoice = t.Number;
    } else if (inGroup && hit) {
      HChoice = t.Number;
      break;
    }
  }
  if (HChoice != 0) DoChoice();
}

void THelp::DoChoice() {
  const THelpTopic* topic = nullptr;
  for (const THelpTopic& t : HelpTopics()) {
    if (t.Number == HChoice) topic = &t;
  }
  // A number without a topic returns before the cursor or the screen is touched.
  if (topic == nullptr) return;
  TDisplay& d = Display;
  mouse.SetGraphicsCursor(gdef);
  TDialog Window(100, 130, 445, 265);
  d.BorderBox(120, 160, 525, 342, d.MColor3, d.MColor4);
  const TButton OK{281, 362, 80, 20, "O.K."};
  OK.Show();
  Window.Ruling(103, 150, 540, d.MColor4);
  Window.Ruling(103, 352, 540, d.MColor4);
  formkit::FillBox(123, 163, 522, 339, 0);
  Window.Title(200, 138, "ON-LINE HELP FOR VEXDRAL");
  Window.Text(128, 168, topic->Title, d.MColor1);
  // The first null ends the text. Ten lines start at 188 to 323, 15 apart, inside the box that is
  // filled down to 339.
  for (int k = 0; k < 10 && topic->Lines[k] != nullptr; k++)
    Window.Text(128, 188 + 15 * k, topic->Lines[k], d.MColor1);
  WaitForButton({&OK, 1}, kKeysDropped);
  Window.Close();
  // A right press while the window was open does not end the help mode.
  DropIgnoredPresses();
  // The help mode goes on after the window, so its cross cursor comes back.
  mouse.SetGraphicsCursor(cross);
}
