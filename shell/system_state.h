// Everything one run of the system keeps: its objects, lists and flags.
#pragma once

#include <cstdint>

#include "files/tfileman.h"
#include "help/thelp.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "screen/tdisplay.h"

// Each run of the system builds one SystemState from nothing, as a new DOS
// process starts from nothing, and destroys it when the run ends: every value
// starts from the initializer written beside it here or in its class, and a
// run cannot see what the one before it left. The names the system uses
// (mouse, Command, FileList, Quit, ...) are references into it. (The main
// loop's click routes are no state of a run: they are the system's wiring,
// which tests may watch; see shell/routes.h.)
//
// The members are built in the order written: the lists and flags first,
// since the objects after them use them while they are built.
struct SystemState {
  int16_t Quit = 0;
  int16_t TrueExit = 1;

  BFL BatchFileList[50];
  int16_t NumOfBatchFiles = 0;
  FL FileList[kMaxListing];
  FL WindowList[kPageEntries];

  Mouse mouse;
  TDisplay Display;
  TFileMan FileMan;
  TCommand Command;
  THelp Help;
};

// Builds the state of a new run, after destroying the one before if it is
// still there. A failure while building (a fatal error that ends the run)
// leaves no state built.
void BuildGlobals();
// Destroys the state of the run; nothing when none is built.
void DestroyGlobals();
