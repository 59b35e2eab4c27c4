// Clicks on the option form and on the page and button strip. Each handler
// tests its rectangles against the place of the last left press, in a fixed
// order, and acts on the first hit.
#include <cstring>

#include "files/tfileman.h"
#include "help/thelp.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "screen/tdisplay.h"
#include "shell/vexdral.h"

namespace {

using places::CheckBox;

// Flips a 0/1 switch and returns its new value.
template <typename T>
bool Toggle(T& flag) {
  // Any value but 1 counts as off: 0 becomes 1 and returns true, 1 becomes 0 and returns false.
  flag = flag == 1 ? 0 : 1;
  return flag == 1;
}

// Checks or clears a check box to match `on`.
void MarkBox(const CheckBox& box, bool on) {
  if (on)
    Command.checkbox(box);
  else
    Command.uncheckbox(box);
}

// This helper and the three after it set no switch themselves: the click handlers first set Line
// and RowsAndCols, then call these to make the form match.
void ShowLines(TCommand& c) {
  c.checkbox(places::kLineBox);
  c.ShowStartLine();
  c.ShowEndLine();
}

void EraseLines(TCommand& c) {
  c.uncheckbox(places::kLineBox);
  c.EraseStartLine();
  c.EraseEndLine();
}

void ShowRegion(TCommand& c) {
  c.checkbox(places::kRegionBox);
  c.ShowStartRow();
  c.ShowEndRow();
  c.ShowStartCol();
  c.ShowEndCol();
}

void EraseRegion(TCommand& c) {
  c.uncheckbox(places::kRegionBox);
  c.EraseStartRow();
  c.EraseEndRow();
  c.EraseStartCol();
  c.EraseEndCol();
}

// What a click on each check box does. Lines and the region of rows and
// columns exclude each other, as do the two displays.
void ClickSlabs(TCommand& c) {
  // Slabs, region and clock belong to version 2: under another version the click changes neither
  // switch nor form, though CheckBoxCheck has already marked the options as changed.
  if (c.VersionNum != 2) return;
  if (Toggle(c.BoundingSlabs)) {
    c.ShowBoundings();
    c.checkbox(places::kSlabsBox);
  } else {
    c.EraseBoundings();
    c.uncheckbox(places::kSlabsBox);
  }
}

void ClickLine(TCommand& c) {
  // With the region on, a click switches straight over to lines, and the region's four fields are
  // erased before the line fields are drawn. Under other versions RowsAndCols is not looked at and
  // the box is a plain switch.
  if (c.VersionNum == 2 && c.RowsAndCols == 1) {
    c.RowsAndCols = 0;
    c.Line = 1;
    EraseRegion(c);
    ShowLines(c);
  } else if (Toggle(c.Line)) {
    ShowLines(c);
  } else {
    EraseLines(c);
  }
}

void ClickRegion(TCommand& c) {
  if (c.VersionNum != 2) return;
  // Turning the region on clears the lines whatever Line was. Turning it off does not bring them
  // back, so neither is then selected.
  if (c.RowsAndCols == 0) {
    c.RowsAndCols = 1;
    c.Line = 0;
    c.EraseStartLine();
    c.EraseEndLine();
    c.uncheckbox(places::kLineBox);
    ShowRegion(c);
  } else {
    c.RowsAndCols = 0;
    EraseRegion(c);
  }
}

// Works as a radio button together with ClickStatistics: the other choice is switched off first,
// and a second click on the same box leaves it on instead of toggling it.
void ClickDisplay(TCommand& c) {
  if (c.VerboseOn == 1) {
    c.VerboseOn = 0;
    c.uncheckbox(places::kStatisticsBox);
  }
  c.DisplayOn = 1;
  c.checkbox(places::kDisplayBox);
  c.ShowDisplay();
}

void ClickStatistics(TCommand& c) {
  if (c.DisplayOn == 1) {
    c.DisplayOn = 0;
    c.uncheckbox(places::kDisplayBox);
    c.EraseDisplay();
  }
  c.VerboseOn = 1;
  c.checkbox(places::kStatisticsBox);
}

void ClickAbort(TCommand& c) { MarkBox(places::kAbortBox, Toggle(c.AbortOn)); }
void ClickPause(TCommand& c) { MarkBox(places::kPauseBox, Toggle(c.PauseOn)); }
void ClickContinue(TCommand& c) {
  MarkBox(places::kContinueBox, Toggle(c.ContinueAbortedRender));
}

void ClickOutput(TCommand& c) {
  const bool on = Toggle(c.OutputFile);
  MarkBox(places::kOutputBox, on);
  if (on)
    c.ShowOutputFile();
  else
    c.EraseOutputFile();
}

void ClickClock(TCommand& c) {
  if (c.VersionNum != 2) return;
  const bool on = Toggle(c.Clock);
  MarkBox(places::kClockBox, on);
  if (on)
    c.ShowClock();
  else
    c.EraseClock();
}

void ClickAntiAlias(TCommand& c) {
  const bool on = Toggle(c.AntiAliasing);
  MarkBox(places::kAntiAliasBox, on);
  if (on) {
    c.ShowAntiA();
    // Jitter and rays are drawn for version 2 alone, but the branch below erases them under every
    // version.
    if (c.VersionNum == 2) {
      c.ShowJitter();
      c.ShowNumOfRays();
    }
  } else {
    c.EraseAntiA();
    c.EraseJitter();
    c.EraseNumOfRays();
  }
}

// The check boxes in the order their click areas are tested; the first that
// holds the click takes it.
const struct {
  const CheckBox& box;
  void (*click)(TCommand&);
} kCheckBoxes[] = {
    {places::kSlabsBox, ClickSlabs},         {places::kLineBox, ClickLine},
    {places::kRegionBox, ClickRegion},       {places::kDisplayBox, ClickDisplay},
    {places::kStatisticsBox, ClickStatistics}, {places::kAbortBox, ClickAbort},
    {places::kPauseBox, ClickPause},         {places::kContinueBox, ClickContinue},
    {places::kOutputBox, ClickOutput},       {places::kClockBox, ClickClock},
    {places::kAntiAliasBox, ClickAntiAlias},
};

}  // namespace

void CheckBoxCheck() {
  // The loop stops at the first hit, so one click runs at most one handler; a click outside all
  // the boxes leaves CommandChangesMade as it was.
  for (const auto& entry : kCheckBoxes) {
    const CheckBox& b = entry.box;
    if (!mouse.InBox(b.x, b.y, b.right, b.bottom)) continue;
    // Every hit marks the option set as changed, also when the box is inactive.
    Command.CommandChangesMade = 1;
    entry.click(Command);
    return;
  }
}

namespace {

// One value box of the form: its rectangle, when it takes a click, its editor.
struct ValueBox {
  const places::ValueBox& place;
  // Asked at the time of the click, so it sees the options as they are then.
  bool (*active)(const TCommand&);
  void (TCommand::*edit)();
};

bool Always(const TCommand&) { return true; }
bool DisplayShown(const TCommand& c) { return c.DisplayOn == 1; }
bool SlabsShown(const TCommand& c) { return c.VersionNum == 2 && c.BoundingSlabs == 1; }
bool LinesShown(const TCommand& c) { return c.Line == 1; }
bool RegionShown(const TCommand& c) { return c.RowsAndCols == 1 && c.VersionNum == 2; }
// Guards the jitter box as well, since ClickAntiAlias shows jitter and rays under the same
// condition.
bool RaysShown(const TCommand& c) { return c.VersionNum == 2 && c.AntiAliasing == 1; }
bool ClockShown(const TCommand& c) { return c.VersionNum == 2 && c.Clock == 1; }
bool AntiAliasShown(const TCommand& c) { return c.AntiAliasing == 1; }
bool OutputShown(const TCommand& c) { return c.OutputFile == 1; }

const ValueBox kValueBoxes[] = {
    {places::kHeightBox, Always, &TCommand::ChangeHeight},
    {places::kWidthBox, Always, &TCommand::ChangeWidth},
    {places::kDisplayCardBox, DisplayShown, &TCommand::ChangeDisplay},
    {places::kSlabsValueBox, SlabsShown, &TCommand::ChangeBoundings},
    {places::kStartLineBox, LinesShown, &TCommand::ChangeStartLine},
    {places::kEndLineBox, LinesShown, &TCommand::ChangeEndLine},
    {places::kStartRowBox, RegionShown, &TCommand::ChangeStartRow},
    {places::kEndRowBox, RegionShown, &TCommand::ChangeEndRow},
    {places::kStartColBox, RegionShown, &TCommand::ChangeStartCol},
    {places::kEndColBox, RegionShown, &TCommand::ChangeEndCol},
    {places::kQualityBox, Always, &TCommand::ChangeRenderQuality},
    {places::kRaysBox, RaysShown, &TCommand::ChangeNumOfRays},
    {places::kClockValueBox, ClockShown, &TCommand::ChangeClock},
    {places::kAntiAliasValueBox, AntiAliasShown, &TCommand::ChangeAntiA},
    {places::kJitterBox, RaysShown, &TCommand::ChangeJitter},
    {places::kOutputFileBox, OutputShown, &TCommand::ChangeOutputFile},
};

// Indexed by button number less one, in step with `titles` in CommandLineCheck; the two orders
// must change together.
void (TFileMan::*const kRunUser[4])() = {&TFileMan::RunUser1, &TFileMan::RunUser2,
                                          &TFileMan::RunUser3, &TFileMan::RunUser4};

// A user button takes clicks only once it is configured.
bool Configured(const char* title) { return std::strstr(title, "USER CONF") == nullptr; }

}  // namespace

// The main loop calls this after CheckBoxCheck for the same click, so the `active` tests see a
// switch that was flipped a moment before. Value boxes are tested first, then the output path, the
// two fixed buttons and the four user buttons.
void CommandLineCheck() {
  TCommand& c = Command;
  for (const ValueBox& v : kValueBoxes) {
    const places::Box& f = v.place.frame;
    if (!mouse.InBox(f.left, f.top, f.right, f.bottom)) continue;
    // An inactive box still uses up the click: nothing further down is tested.
    if (!v.active(c)) return;
    // The frame keeps the scheme's colours while the editor runs and goes back to 7 and 8 once it
    // returns.
    Display.BorderBox(f.left, f.top, f.right, f.bottom, Display.CColor5, Display.CColor6);
    (c.*v.edit)();
    Display.BorderBox(f.left, f.top, f.right, f.bottom, 7, 8);
    return;
  }
  const places::Box& path = places::kOutputPathBox.frame;
  if (mouse.InBox(path.left, path.top, path.right, path.bottom)) {
    // With OutputFile off the click ends here without effect, since the buttons are tested in the
    // else branches.
    if (c.OutputFile == 1) c.ViewOutputFilePath();
  } else if (mouse.InBox(448, 276, 627, 299)) {
    Display.PushButton(448, 276, 179, 23, "VIEW INCLUDE CHAIN");
    Display.ViewIncludeChain();
  } else if (mouse.InBox(448, 302, 627, 325)) {
    Display.PushButton(448, 302, 179, 23, "POV BATCH RUNNER");
    FileMan.BatchRunner();
  } else {
    const char* titles[4] = {FileMan.User1, FileMan.User2, FileMan.User3, FileMan.User4};
    for (int n = 1; n <= 4; n++) {
      // The buttons stand 28 pixels apart and each takes 26, so their areas cannot overlap: button
      // 1 covers 328 to 354, button 2 covers 356 to 382 and button 4 covers 412 to 438.
      const int top = 328 + 28 * (n - 1);
      if (!mouse.InBox(448, top, 628, top + 26)) continue;
      if (!Configured(titles[n - 1])) return;
      Display.PushButton(448, top, 179, 24, titles[n - 1]);
      (FileMan.*kRunUser[n - 1])();
      return;
    }
  }
}

void FileCheck() {
  // The page arrows of the file list.
  bool turned = false;
  if (mouse.InBox(12, 385, 120, 396)) {
    // CurrentPage counts from 0 and NumOfPages is itself a valid page, the last one; the two tests
    // keep the number within 0 to NumOfPages.
    if (FileMan.CurrentPage > 0) {
      FileMan.CurrentPage--;
      turned = true;
    }
  } else if (mouse.InBox(130, 385, 247, 396)) {
    if (FileMan.CurrentPage < FileMan.NumOfPages) {
      FileMan.CurrentPage++;
      turned = true;
    }
  }
  // The list is copied and redrawn just when the page number changed. A click on an arrow at
  // either end falls through to the grid test, which cannot hold it: the arrows end at y 396 and
  // the grid begins at 399.
  if (turned) {
    FileMan.CopyPageToWindow(FileMan.CurrentPage);
    FileMan.EraseWindowList();
    FileMan.ShowWindowList();
    return;
  }

  // The button grid.
  if (!mouse.InBox(11, 399, 248, 438)) return;
  TCommand& c = Command;
  if (mouse.InBox(191, 419, 248, 438)) {
    Display.PushButton(190, 419, 59, 20, "EXIT");
    if (c.ConfigChangesMade == 1) {
      c.ConfigSaveYNC();  // sets Quit after "YES" or "NO", not after "CANCEL"
    } else {
      // Quit ends the main loop, and TrueExit makes shell::main overwrite E.BAT with a blank, so
      // that no old launch runs again. With an unsaved configuration the dialog above decides
      // instead.
      Quit = 1;
      TrueExit = 1;
    }
  } else if (mouse.InBox(11, 419, 70, 439)) {
    Display.PushButton(11, 419, 59, 20, "LOAD");
    FileMan.LoadDEFButton();
  } else if (mouse.InBox(72, 399, 129, 417)) {
    Display.PushButton(71, 399, 59, 20, "SAVE");
    c.SaveDef();
  } else if (mouse.InBox(72, 419, 129, 438)) {
    Display.PushButton(71, 419, 59, 20, "SAVE AS");
    c.SaveAs();
  } else if (mouse.InBox(131, 419, 190, 438)) {
    Display.PushButton(130, 419, 60, 20, "RUN POV");
    FileMan.RunPOV();
  } else if (mouse.InBox(131, 399, 190, 418)) {
    Display.PushButton(130, 399, 60, 20, "EDIT");
    FileMan.Edit();
  } else if (mouse.InBox(191, 399, 248, 418)) {
    Display.PushButton(190, 399, 59, 20, "HELP");
    Help.MainHelpLoop();
  } else if (mouse.InBox(11, 399, 70, 417)) {
    Display.PushButton(11, 399, 59, 20, "NEW");
    c.New();
  }
}
