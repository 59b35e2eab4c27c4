// The keyboard of the window as a DOS keyboard: SDL's named keys, text
// input and modifiers as DOS key codes and the BIOS shift state.
#include "backends/sdl_keys.h"

#include <SDL.h>

#include <cstdint>

#include "platform/console.h"
#include "platform/fonts.h"

namespace backends::sdl_keys {

using namespace platform;  // the machine a backend presents

namespace {

int ext(int scan) { return 0x100 + scan; }

// The code page 437 code of a Unicode character, or 0 when it has none.
// Control characters are no text.
int cp437_of(uint32_t u) {
  if (u >= 0x20 && u < 0x7f) return static_cast<int>(u);
  if (u < 0xa0) return 0;
  for (int code = 0x80; code < 0x100; ++code) {
    if (fonts::kCp437Unicode[code] == u) return code;
  }
  return 0;
}

}  // namespace

int bios_shift_state(int mods) {
  int s = 0;
  if (mods & KMOD_RSHIFT) s |= 1;
  if (mods & KMOD_LSHIFT) s |= 2;
  if (mods & KMOD_CTRL) s |= 4;
  if (mods & KMOD_ALT) s |= 8;
  return s;
}

int dos_key_code(int key, int mods) {
  const bool shift = (mods & KMOD_SHIFT) != 0;
  const bool ctrl = (mods & KMOD_CTRL) != 0;
  const bool alt = (mods & (KMOD_ALT | KMOD_MODE)) != 0;
  const bool num = (mods & KMOD_NUM) != 0;
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return 13;
    case SDLK_ESCAPE:
      return 27;
    case SDLK_BACKSPACE:
      return 8;
    case SDLK_TAB:
      return shift ? ext(15) : 9;
    case SDLK_UP:
      return ext(kScanUp);
    case SDLK_DOWN:
      return ext(kScanDown);
    case SDLK_LEFT:
      return ext(kScanLeft);
    case SDLK_RIGHT:
      return ext(kScanRight);
    case SDLK_HOME:
      return ext(71);
    case SDLK_END:
      return ext(79);
    case SDLK_PAGEUP:
      return ext(73);
    case SDLK_PAGEDOWN:
      return ext(81);
    case SDLK_INSERT:
      return ext(82);
    case SDLK_DELETE:
      return ext(83);
    case SDLK_F11:
      return ext(133);
    case SDLK_F12:
      return ext(134);
    case SDLK_KP_PERIOD:
      return num ? 0 : ext(83);  // with NumLock the text input gives the point
    default:
      break;
  }
  if (key >= SDLK_F1 && key <= SDLK_F10) return ext(kScanF1 + (key - SDLK_F1));
  // The keypad's digits are text with NumLock, cursor keys without.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
    static const int kPad[9] = {79, 80, 81, 75, 0, 77, 71, 72, 73};
    const int scan = kPad[key - SDLK_KP_1];
    return num || scan == 0 ? 0 : ext(scan);
  }
  if (key == SDLK_KP_0) return num ? 0 : ext(82);
  // Ctrl with a letter is a control code, as on a DOS keyboard; the text
  // input gives nothing for it. Ctrl with Alt is AltGr on some systems, which
  // gives text.
  if (ctrl && !alt && key >= SDLK_a && key <= SDLK_z) return key - SDLK_a + 1;
  return 0;
}

std::vector<int> dos_text_codes(const char* utf8) {
  std::vector<int> codes;
  if (!utf8) return codes;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p) {
    uint32_t u = *p;
    int more = 0;
    if (u >= 0xf0 && u < 0xf8) {
      u &= 0x07;
      more = 3;
    } else if (u >= 0xe0) {
      u &= 0x0f;
      more = 2;
    } else if (u >= 0xc0) {
      u &= 0x1f;
      more = 1;
    } else if (u >= 0x80) {
      ++p;  // a stray continuation byte
      continue;
    }
    ++p;
    bool whole = true;
    for (int i = 0; i < more; ++i, ++p) {
      if ((*p & 0xc0) != 0x80) {
        whole = false;
        break;
      }
      u = (u << 6) | (*p & 0x3f);
    }
    if (!whole) continue;
    if (const int code = cp437_of(u)) codes.push_back(code);
  }
  return codes;
}

}  // namespace backends::sdl_keys
