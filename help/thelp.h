// On-line help: explains the screen element the user clicks on. One global
// object, `Help`; it has no constructor and starts zeroed.
#pragma once

#include <cstdint>
#include <span>

class THelp {
 public:
  int32_t HChoice = 0;  // the topic of the last click; 0 for none

  void MainHelpLoop();  // the help mode, until a right click
  void DoHelp();        // the topic under the last left press, and its window
  void DoChoice();      // the window of topic HChoice, until its "O.K."
};

extern THelp& Help;

// One topic of the help: the rectangle a click is tested against, and the
// text of its window. A topic that opens a group (the menu bar, the status
// bar, the option form, the file side) is its general topic; the topics after
// it, up to the next group, are the more specific ones inside it.
struct THelpTopic {
  int32_t Number;
  bool Group;
  int Left, Top, Right, Bottom;
  const char* Title;
  const char* Lines[10];  // up to 10 lines, the rest null
};

// Every topic, in the order the rectangles are tested.
std::span<const THelpTopic> HelpTopics();
