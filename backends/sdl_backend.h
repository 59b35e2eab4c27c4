// The SDL backend: a window showing the screen scaled by a whole factor, the
// host's mouse and keyboard, and the real clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace platform {

class SdlBackend : public Backend {
 public:
  // scale 0: the largest whole factor that fits the display (at least 1).
  explicit SdlBackend(int scale = 0);
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  int open_screen(std::string* why) override;
  void close_screen() override;  // the window stays and shows the text screen
  uint64_t now_ms() override;
  uint64_t time_of_day_ms() override;
  void pump() override;
  // Waits for input at most max_ms; after half a second without input or any
  // change on the screen, up to 50 ms (input still ends the wait at once).
  void idle(unsigned max_ms) override;
  void sleep(unsigned ms) override;

  // The DOS key code for a key press (0 when the key gives none): a
  // character, or 0x100 + scan code. `mods` are SDL key modifiers.
  static int dos_key_code(int sdl_keycode, int mods);
  // The BIOS shift state for SDL key modifiers.
  static int bios_shift_state(int mods);

 private:
  void handle(const SDL_Event& e);
  void drain();
  void present_if_changed(bool force = false);
  void wait_for_stdin(unsigned ms);  // before a window exists

  int scale_ = 0;
  bool video_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::vector<uint32_t> pixels_;
  bool shown_ = false;  // something has been presented
  bool graph_ = false;
  uint64_t fb_gen_ = 0, mouse_gen_ = 0, text_gen_ = 0;
  uint64_t last_present_ = 0;
  uint64_t last_activity_ = 0;  // the last input or present
  bool dirty_ = false;  // the window asks to be drawn again
  bool stdin_done_ = false;
};

}  // namespace platform
