// The SDL backend: a window showing the screen, the host's mouse and keyboard,
// and the real clock.
//
// The window can be resized; the 640 x 480 picture is scaled by the largest
// whole number that fits and centred on black, and the mouse goes through the
// same transform (a place outside the picture counts as its nearest edge).
// Alt+Enter toggles fullscreen (the desktop's size, the same scaling).
//
// Text comes from the window system's text input, so every keyboard layout,
// AltGr, dead keys and compose give the characters they show; named keys
// (Enter, Escape, arrows, F-keys, ...) come from key events. Both become DOS
// key codes; what is no character of code page 437 is dropped, and no key
// gives two codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/graphics.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace backends {

constexpr int kMaxWindowScale = 16;

// How the window is shown; kept in the home from one run to the next.
struct WindowSettings {
  int scale = 0;  // the window's size as a multiple of 640 x 480; 0: as large as fits
  bool fullscreen = false;
};

// Where the picture sits in a window of a given size.
struct PictureFit {
  int scale = 1;         // whole factor, at least 1
  int left = 0, top = 0;  // the picture's top-left corner in the window
};

class SdlBackend : public platform::Backend {
 public:
  explicit SdlBackend(WindowSettings settings = {});
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  int open_screen(std::string* why) override;
  void close_screen() override;  // the window stays and shows the text screen
  uint64_t now_ms() override;
  uint64_t time_of_day_ms() override;
  void pump() override;
  // Sleeps until input or the deadline; what changed is shown at most once a
  // frame (16 ms), so a pending frame ends the sleep too.
  void wait(uint64_t until) override;
  void sleep(unsigned ms) override;
  // A person sees the window once it is open.
  bool interactive() const override;
  // Programs can show windows on the same X display (X11, or Wayland with
  // an X server beside it).
  bool can_show_window() const override;
  bool window_place(int* x, int* y) const override;

  // The window as it is now: its scale (the windowed one, also while in
  // fullscreen) and whether it is fullscreen. Before a window is open, the
  // settings it was made with.
  WindowSettings window_settings() const;

  // The picture's place in a window (or screen) of w x h pixels.
  static PictureFit fit_picture(int w, int h);
  // A point of the window as a point of the picture, clamped to its edges.
  static void window_to_picture(const PictureFit& fit, int wx, int wy, int* x, int* y);

 private:
  void handle(const SDL_Event& e);
  void drain();
  void present_if_changed(bool force = false);
  bool changed_since_present() const;
  void say_stats() const;
  bool ready() const { return window_ && (texture_ || surface_); }
  // Writes the parts of the picture into the window's surface, scaled, and
  // shows them; false when the window has no surface to write.
  bool present_to_surface(const platform::ScreenRect* parts, int n, bool whole);
  // Copies the parts of the picture into the renderer's texture and shows
  // the picture scaled.
  void present_to_renderer(const platform::ScreenRect* parts, int n);
  // 0 when a change waits and a frame may be shown now; the time of the next
  // frame when one waits; kNoDeadline when nothing changed.
  uint64_t due_for_present();
  void wait_for_stdin(unsigned ms);  // before a window exists
  void toggle_fullscreen();
  PictureFit current_fit() const;

  WindowSettings settings_;  // the scale is the windowed one
  bool video_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool surface_ = false;  // frames go straight into the window's surface
  platform::ScreenRect pointer_shown_;  // where the pointer is in the last frame
  std::vector<uint32_t> pixels_;
  bool shown_ = false;  // something has been presented
  bool graph_ = false;
  uint64_t fb_gen_ = 0, mouse_gen_ = 0, text_gen_ = 0;
  uint64_t last_present_ = 0;
  uint64_t wakeups_ = 0, frames_ = 0;
  bool dirty_ = false;  // the window asks to be drawn again
  bool stdin_done_ = false;
};

}  // namespace backends
