// On-line help: explains the screen element the user clicks on. One global
// object, `Help`; it has no constructor and starts zeroed.
#pragma once

class THelp {
 public:
  int Reserved;

  void MainHelpLoop();  // the help mode, until a right click
};

extern THelp& Help;
