// The four user-configurable buttons of the option form: their titles on the
// main screen and the launch of their programs.
#include "files/tfileman.h"
#include "screen/tdisplay.h"

void TFileMan::RunUser1() {}
void TFileMan::RunUser2() {}
void TFileMan::RunUser3() {}
void TFileMan::RunUser4() {}

void TFileMan::GetUserTitle(int) {}

void TFileMan::ShowButtonTitle(int N) {
  const char* titles[4] = {User1, User2, User3, User4};
  if (N < 1 || N > 4) return;
  Display.ShowButton(448, 328 + 28 * (N - 1), 179, 24, titles[N - 1]);
}
