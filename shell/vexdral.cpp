// Start-up, the main loop and the exit path; and the global objects of one run.
#include "shell/vexdral.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "files/filework.h"
#include "files/tfileman.h"
#include "help/thelp.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "screen/tdisplay.h"
#include "shell/routes.h"
#include "shell/system_state.h"

using namespace platform;

// --- The state of one run, and the names the system knows its parts by. ---
namespace {

struct alignas(SystemState) StateStorage {
  unsigned char bytes[sizeof(SystemState)];
  SystemState& state() { return *std::launder(reinterpret_cast<SystemState*>(bytes)); }
};
StateStorage Store;
bool Built = false;

}  // namespace

// Bound once to places inside the storage; they are used only while a state
// is built there.
int16_t& Quit = Store.state().Quit;
int16_t& TrueExit = Store.state().TrueExit;
BFL (&BatchFileList)[50] = Store.state().BatchFileList;
int16_t& NumOfBatchFiles = Store.state().NumOfBatchFiles;
FL (&FileList)[kMaxListing] = Store.state().FileList;
FL (&WindowList)[kPageEntries] = Store.state().WindowList;
Mouse& mouse = Store.state().mouse;
TDisplay& Display = Store.state().Display;
TFileMan& FileMan = Store.state().FileMan;
TCommand& Command = Store.state().Command;
THelp& Help = Store.state().Help;

void BuildGlobals() {
  DestroyGlobals();
  new (Store.bytes) SystemState;
  Built = true;
}

void DestroyGlobals() {
  if (!Built) return;
  Built = false;
  Store.state().~SystemState();
}

// --- Where the main loop sends a click. ---
namespace {
void RunFilesMenu() { Command.FilesMenu(); }
void RunOptionsMenu() { Command.OptionsMenu(); }
void RunConfigMenu() { Command.ConfigMenu(); }
void RunHelpMenu() { Command.HelpMenu(); }
void RunFileMaint() { FileMan.FileMaint(); }
void RunFileMaintDClick() { FileMan.FileMaintDClick(); }
}  // namespace

const ClickRoutes kDefaultRoutes = {RunFilesMenu,  RunOptionsMenu,   RunConfigMenu,
                                    RunHelpMenu,   CheckBoxCheck,    CommandLineCheck,
                                    RunFileMaint,  FileCheck,        RunFileMaintDClick};
ClickRoutes MainLoopRoutes = kDefaultRoutes;

void ClearMouse() {
  mouse.ClearBuffer();
  mouse.Released(0);
  mouse.ClearEvent();
  mouse.ClearClick(0);
  mouse.ClearClick(1);
}

namespace {

// One single click at the remembered position, handed to its area.
void SingleClick() {
  const ClickRoutes& r = MainLoopRoutes;
  if (mouse.InBox(9, 33, 630, 53)) {
    struct {
      int l, t, r, b;
      void (*open)();
    } titles[] = {{12, 38, 55, 48, r.FilesMenu},
                  {64, 38, 127, 48, r.OptionsMenu},
                  {139, 38, 192, 48, r.ConfigMenu},
                  {584, 38, 624, 48, r.HelpMenu}};
    for (const auto& t : titles) {
      if (mouse.InBox(t.l, t.t, t.r, t.b)) {
        t.open();
        Display.StatusLine(" ");
        return;
      }
    }
    return;  // between the titles: nothing, and the status line stays
  }
  if (mouse.InBox(255, 60, 634, 440)) {
    r.CheckBoxCheck();
    r.CommandLineCheck();
  } else if (mouse.InBox(9, 60, 250, 383)) {
    r.FileMaint();
  } else if (mouse.InBox(9, 384, 250, 440)) {
    r.FileCheck();
  } else {
    return;  // title bar, status bar, frame, gaps
  }
  Display.StatusLine(" ");
}

// Runs until Quit is set.
void MainLoop() {
  for (;;) {
    ClearMouse();
    if (Quit) {
      // A final exit that nobody asked about (the window was closed) offers
      // the changed configuration for saving, as "EXIT" does; "CANCEL", and a
      // "YES" that could not save, go on with the system.
      if (TrueExit == 1 && Command.ConfigChangesMade == 1) {
        Quit = 0;
        Command.ConfigSaveYNC();
        if (!Quit) continue;
      }
      return;
    }
    if (!mouse.Pressed(0)) continue;
    delay(250);
    if (mouse.Pressed(0)) {
      MainLoopRoutes.FileMaintDClick();
      Display.StatusLine(" ");
      continue;
    }
    SingleClick();
  }
}

}  // namespace

int shell::main() {
  // Start-up.
  if (!gettext(1, 1, 80, 25, Display.TextBuffer)) {
    cputs_text("Display Not Saved. Program terminated.\n");
    return 1;
  }
  if (!mouse.Exists()) {
    cputs_text("No mouse detected.");
    getch();
    return 0;
  }
  Command.RealVersion = 2;
  mouse.yLimit(0, 479);
  mouse.MickToPix(10, 10);
  mouse.SetSpeedThreshold(20);
  mouse.Enable();
  Display.StartDisplayMode();
  Command.SetDefaults();
  mouse.Show();
  FileMan.LoadCFG();
  // Files whose writing a kill or a crash cut short leave temporary files
  // beside them in the two directories the system writes in.
  dos_remove_leftovers(FileMan.POVExePath);
  dos_remove_leftovers(FileMan.VexdralPath);
  if (Command.RealVersion == 1 && Command.VersionNum == 2) Command.VersionNum = 1;
  filework::GoTo(FileMan.POVExePath);
  FileMan.PaintFileWindow();
  mouse.Move(320, 240);

  // The main loop, and the offer to save changed options when it ends: a
  // "YES" whose option file could not be saved (the message box said so)
  // keeps the system running with its changes.
  MainLoop();
  while (!Command.OfferDefSave()) {
    Quit = 0;
    TrueExit = 1;
    MainLoop();
  }

  // The exit path.
  int status = 0;
  if (TrueExit == 1) {
    const bool written = filework::SaveFile(FileMan.VexdralPath, "E.BAT",
                                            [](FILE* BATFILE) { std::fputs(" ", BATFILE); });
    if (!written) {
      // The old file may hold the launch that brought the system back: it
      // must not run again after a final exit, so it goes if it can. Whatever
      // is left, E.BAT is no final exit: the system ends with status 1, which
      // ends the cycle of batch files before "START.BAT" reaches E.BAT.
      filework::SavedDir back;
      if (filework::GoTo(FileMan.VexdralPath)) dos_remove("E.BAT");
      status = 1;
    }
  }
  // The pointer goes after the last message box the exit may show.
  FileMan.SaveLast();
  mouse.Disable();
  closegraph();
  filework::GoTo(FileMan.VexdralPath);
  return status;
}

namespace {

// Closing the window leaves the system for good, through its exit path.
void WindowClosed() {
  Quit = 1;
  TrueExit = 1;
}

}  // namespace

int RunSystem() {
  reset_machine();
  set_quit_hook(WindowClosed);
  int status = 0;
  try {
    BuildGlobals();
    status = shell::main();
  } catch (const ExitRequest& e) {
    status = e.status;
  }
  DestroyGlobals();
  if (ingraphmode()) closegraph();
  set_quit_hook(nullptr);
  return status;
}
