// The keyboard of the window as a DOS keyboard: SDL's key codes, text input
// and modifiers as DOS key codes and the BIOS shift state. Pure functions of
// SDL's values; no SDL call.
#pragma once

#include <vector>

namespace backends::sdl_keys {

// The DOS key code of a named key (0 for a key that gives text, or none):
// Enter, Escape, Backspace, Tab, arrows, F1-F12, Home, End, PgUp, PgDn,
// Ins, Del, the keypad's without NumLock, Ctrl with a letter. `mods` are
// SDL key modifiers.
int dos_key_code(int sdl_keycode, int mods);
// The DOS codes of the text of a text input event (UTF-8): each character
// of code page 437 as its code; anything else, and control characters,
// dropped.
std::vector<int> dos_text_codes(const char* utf8);
// The BIOS shift state for SDL key modifiers.
int bios_shift_state(int mods);

}  // namespace backends::sdl_keys
