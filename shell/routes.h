// The handlers to which the main loop hands a click, by screen area. They are
// data so that the dispatch can be watched.
#pragma once

struct ClickRoutes {
  void (*FilesMenu)();
  void (*OptionsMenu)();
  void (*ConfigMenu)();
  void (*HelpMenu)();
  void (*CheckBoxCheck)();
  void (*CommandLineCheck)();
  void (*FileMaint)();
  void (*FileCheck)();
  void (*FileMaintDClick)();
};

extern const ClickRoutes kDefaultRoutes;
extern ClickRoutes MainLoopRoutes;
