// The colour scheme dialog: the colours of the three screen areas.
#include "screen/tdisplay.h"

void TDisplay::ChangeColor() {}
