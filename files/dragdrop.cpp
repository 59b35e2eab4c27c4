// Drag and drop in the file window, the double click, and "LOAD".
#include "files/tfileman.h"

void TFileMan::FileMaint() {}
void TFileMan::FileMaintDClick() {}
void TFileMan::LoadDEFButton() {}
