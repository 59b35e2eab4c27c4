// The pull-down menus of the menu bar: "FILES", "OPTIONS", "CONFIG" and "HELP".
//
// A menu is one modal call: its window opens under the title, a left press on
// an item chooses it, the window closes, and only then does the item's action
// run, on the screen without the menu.
#include <cstring>
#include <initializer_list>
#include <span>

#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "screen/dialogkit.h"
#include "screen/tdisplay.h"
#include "shell/vexdral.h"

using namespace platform;

namespace {

struct Rect {
  int l, t, r, b;
  bool Hit() const { return mouse.InBox(l, t, r, b) != 0; }
};

// An item: its number, its text at (X, Y) (and a second text at (X2, Y), the
// name of a history entry), the rows of its box, and whether it is grey.
struct MenuItem {
  int Choice;
  int X, Y;
  const char* Text;
  int Top, Bottom;
  bool Grey = false;
  int X2 = 0;
  const char* Text2 = nullptr;
};

// The look of a menu: its window, its separators and the columns its item
// boxes span.
struct MenuLook {
  int X, Y, Length, Height;
  int SeparatorLeft, SeparatorRight;
  std::initializer_list<int> Separators;
  int BoxLeft, BoxRight;
};

// An open menu with its items.
class TMenu {
 public:
  TMenu(const MenuLook& Look, std::span<const MenuItem> Items)
      : Window_(Look.X, Look.Y, Look.Length, Look.Height), Look_(Look), Items_(Items) {
    for (int y : Look.Separators) Window_.Ruling(Look.SeparatorLeft, y, Look.SeparatorRight, Display.MColor4);
    for (const MenuItem& i : Items) {
      const int colour = i.Grey ? 8 : Display.MColor1;
      Window_.Text(i.X, i.Y, i.Text, colour);
      if (i.Text2 != nullptr) Window_.Text(i.X2, i.Y, i.Text2, colour);
    }
  }

  // Polls until a left press chooses an item, a left press outside KeepOpen
  // or a right press closes the menu. The number of the item, or 0.
  int Choose(const Rect& KeepOpen) const {
    int choice = 0;
    bool open = true;
    while (open) {
      if (mouse.Pressed(0)) {
        choice = ItemHit();
        if (choice != 0 || !KeepOpen.Hit()) open = false;
      }
      if (mouse.Pressed(1)) open = false;
    }
    return choice;
  }

  // The item whose box holds the last press, in the order of the items; 0
  // for none.
  int ItemHit() const {
    for (const MenuItem& i : Items_) {
      if (mouse.InBox(Look_.BoxLeft, i.Top, Look_.BoxRight, i.Bottom)) return i.Choice;
    }
    return 0;
  }

  void Close() { Window_.Close(); }

 private:
  TDialog Window_;
  MenuLook Look_;
  std::span<const MenuItem> Items_;
};

// An item whose box runs from a row above its text to ten rows below it.
MenuItem Item(int Choice, int X, int Y, const char* Text, bool Grey = false) {
  return {Choice, X, Y, Text, Y - 1, Y + 10, Grey};
}

// "VIEW LAST OUTPUT": the text screen as it was when the system started (what
// the last program left there) until a key, then the main screen again.
void ViewLastOutput() {
  PointerHidden hidden;
  restorecrtmode();
  puttext(1, 1, kTextCols, kTextRows, Display.TextBuffer);
  if (getch() == 0 && kbhit()) getch();  // an extended key comes in two
  // Presses made while the text was shown belong to no place of the screen.
  mouse.Pressed(0);
  mouse.Pressed(1);
  Display.StartDisplayMode();
  Display.Screen();
  Command.ShowMenu();
  FileMan.PaintFileWindow();
}

}  // namespace

void TCommand::FilesMenu() {
  const FixedString<13>* last[5] = {&FileMan.Last1, &FileMan.Last2, &FileMan.Last3,
                                    &FileMan.Last4, &FileMan.Last5};
  // In the order they are tested.
  const MenuItem Items[] = {
      {5, 18, 130, "EXIT", 128, 140},
      {1, 18, 65, "NEW", 64, 75},
      {2, 18, 80, "LOAD", 79, 91},
      {6, 18, 150, "1:", 149, 160, false, 38, *last[0]},
      {7, 18, 165, "2:", 164, 175, false, 38, *last[1]},
      {8, 18, 180, "3:", 179, 190, false, 38, *last[2]},
      {9, 18, 195, "4:", 194, 205, false, 38, *last[3]},
      {10, 18, 210, "5:", 209, 220, false, 38, *last[4]},
      {3, 18, 95, "SAVE", 93, 105},
      {4, 18, 110, "SAVE AS", 108, 120},
  };
  TMenu Menu({10, 55, 130, 172, 13, 136, {122, 142}, 13, 136}, Items);
  const int choice = Menu.Choose({10, 55, 140, 147});
  Menu.Close();

  switch (choice) {
    case 1:
      New();
      break;
    case 2:
      FileMan.LoadDEFButton();
      break;
    case 3:
      SaveDef();
      break;
    case 4:
      SaveAs();
      break;
    case 5:
      if (ConfigChangesMade == 1)
        ConfigSaveYNC();  // sets Quit unless the user cancels
      else
        Quit = 1;
      break;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10: {
      const FixedString<13> name = *last[choice - 6];
      if (std::strstr(name, ".DEF") != nullptr) FileMan.LoadOptionFile(name, FileMan.POVExePath);
      break;
    }
    default:
      break;
  }
}

void TCommand::OptionsMenu() {
  const bool versionGrey = RealVersion == 1;
  const bool symbolsGrey = VersionNum == 1 || RealVersion == 1;
  const MenuItem Items[] = {
      Item(1, 75, 65, "RUN POV"),
      Item(2, 75, 85, "EDIT"),
      Item(3, 75, 100, "VIEW INCLUDES"),
      Item(4, 75, 115, "BATCH RUNNER"),
      Item(5, 75, 135, "HEIGHT & WIDTH"),
      Item(6, 75, 150, "PALETTE TYPE"),
      Item(7, 75, 165, "BUFFER SIZE"),
      Item(8, 75, 180, "OUTPUT FILE TYPE"),
      Item(9, 75, 195, "OUTPUT FILE PATH"),
      Item(10, 75, 210, "NUMBER OF SYMBOLS", symbolsGrey),
      Item(11, 75, 225, "CHANGE POV VERSION", versionGrey),
      Item(12, 75, 245, "VIEW LAST OUTPUT"),
  };
  TMenu Menu({65, 55, 168, 205, 68, 229, {80, 128, 240}, 67, 228}, Items);
  const int choice = Menu.Choose({65, 55, 233, 167});
  Menu.Close();

  switch (choice) {
    case 1:
      FileMan.RunPOV();
      break;
    case 2:
      FileMan.Edit();
      break;
    case 3:
      Display.ViewIncludeChain();
      break;
    case 4:
      FileMan.BatchRunner();
      break;
    case 5:
      ChangeHeightAndWidth();
      break;
    case 6:
      ChangePallet();
      break;
    case 7:
      ChangeBuffer1();
      break;
    case 8:
      ChangeOutputFileType();
      break;
    case 9:
      ViewOutputFilePath();
      break;
    case 10:
      if (VersionNum == 2) ChangeSymbols1();
      break;
    case 11:
      ChangeVersion();  // does nothing while RealVersion is 1
      break;
    case 12:
      ViewLastOutput();
      break;
    default:
      break;
  }
}

void TCommand::ConfigMenu() {
  const MenuItem Items[] = {
      Item(1, 138, 65, "PROGRAM LOCATIONS"),  Item(2, 138, 80, "SAVE CONFIGURATION"),
      Item(3, 138, 95, "POV VERSION"),        Item(4, 138, 110, "SAVE LIBRARY PATHS"),
      Item(5, 138, 125, "LOAD LIBRARY PATHS"), Item(6, 138, 145, "COLORS"),
  };
  const MenuLook Look{125, 55, 165, 103, 128, 286, {138}, 125, 285};
  TMenu Menu(Look, Items);
  // A press anywhere in the menu's window keeps it open.
  const int choice = Menu.Choose({Look.X, Look.Y, Look.X + Look.Length, Look.Y + Look.Height});
  if (choice == 1) HighlightMenuItem(125, 64, 285, 75, 138, 65, "PROGRAMLOCATIONS");
  Menu.Close();

  switch (choice) {
    case 1:
      FileMan.GetProgramLocations();
      break;
    case 2:
      FileMan.SaveCFG();
      break;
    case 3:
      ChangeRealVersion();
      break;
    case 4:
      FileMan.SaveLibraryPaths1();
      break;
    case 5:
      FileMan.LoadLibraryPaths1();
      for (auto show : kShowLibs) (this->*show)();
      CommandChangesMade = 1;
      break;
    case 6:
      Display.ChangeColor();
      break;
    default:
      break;
  }
}

void TCommand::HelpMenu() {
  TDialog Menu(551, 55, 80, 30);
  Menu.Text(563, 65, "ABOUT", Display.MColor1);
  // No way out but the item; a right press is dropped, so that the about
  // box does not take it for its own.
  const Rect About{562, 63, 622, 74};
  for (;;) {
    if (mouse.Pressed(0) && About.Hit()) break;
    mouse.Pressed(1);
  }
  Display.About();
  Menu.Close();
}

void TCommand::HighlightMenuItem(int x, int y, int xx, int yy, int xxx, int yyy, const char* Words) {
  PointerHidden hidden;
  setfillstyle(SOLID_FILL, Display.Shadow);
  bar(x, y, xx, yy);
  setcolor(Display.MColor1);
  outtextxy(xxx, yyy, Words);
}
