// The SDL backend.
#include "backends/sdl_backend.h"

#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/console.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/mousedrv.h"
#include "backends/damage.h"
#include "backends/present.h"
#include "backends/sdl_keys.h"
#include "backends/sdl_library.h"
#include "backends/sdl_video.h"

namespace backends {

using namespace platform;  // the machine a backend presents

namespace {

// Runs the SDL window as the machine's screen, keyboard, mouse and clock. Input arrives through
// wait or pump, which pass SDL events to handle; it turns them into key codes, mouse places and
// redraw requests. Output goes the other way: changed_since_present compares generation counters
// with those of the last frame, due_for_present spaces frames out, and present_if_changed composes
// the changed parts into pixels_ and sends them to a texture or the window's surface. open_screen
// must succeed before anything is shown; until then wait reads keys from the terminal and sleeps
// in short steps.
constexpr int W = kPresentWidth;
constexpr int H = kPresentHeight;
// Frames are shown at most this often (about a display's refresh).
constexpr uint64_t kFrameMs = 16;

uint64_t steady_ms() {
  using namespace std::chrono;
  // The first call fixes the zero of this clock and later calls count from it. It is steady, so
  // frame spacing and deadlines survive a change of the system time.
  static const auto start = steady_clock::now();
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

// VEXDRAL_WINDOW_STATS=1: the window says how often it woke and showed a
// frame when it closes and whenever the process gets SIGUSR1, for measuring
// an idle or busy window from outside.
bool stats_wanted() {
  const char* stats = std::getenv("VEXDRAL_WINDOW_STATS");
  return stats && *stats == '1';
}
// The counts the signal reads: copied by the backend as they change.
volatile uint64_t stat_wakeups = 0, stat_frames = 0;

// Says the counts from the signal handler itself, so that a sleeping window
// answers without waking: only write(2) and arithmetic.
void ask_stats(int) {
  // The longest line fits: 36 characters of text and two numbers of at most 20 digits make 76. The
  // bounds checks in the helpers would cut a longer text short.
  char line[96];
  std::size_t n = 0;
  auto text = [&](const char* t) {
    while (*t && n < sizeof line) line[n++] = *t++;
  };
  auto number = [&](uint64_t v) {
    char digits[24];
    int k = 0;
    // Digits come out lowest first, so 305 is stored as 5, 0, 3 and then copied backwards. The do
    // loop runs once even for 0, which prints "0".
    do {
      digits[k++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    while (k && n < sizeof line) line[n++] = digits[--k];
  };
  text("vexdral: window: ");
  number(stat_wakeups);
  text(" wake-ups, ");
  number(stat_frames);
  text(" frames\n");
  [[maybe_unused]] const ssize_t w = write(STDERR_FILENO, line, n);
}

bool is_x11_driver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "x11") == 0;
}

}  // namespace

SdlBackend::SdlBackend(WindowSettings settings) : settings_(settings), pixels_(W * H, 0) {
  // A negative scale becomes 0, which open_window takes as a request for the largest that fits.
  settings_.scale = std::max(0, settings_.scale);
  // Starts the clock here at the latest, so now_ms counts from about the making of the backend and
  // not from the first question.
  steady_ms();
}

void SdlBackend::say_stats() const {
  std::fprintf(stderr, "vexdral: window: %llu wake-ups, %llu frames in %llu ms\n",
               static_cast<unsigned long long>(wakeups_), static_cast<unsigned long long>(frames_),
               static_cast<unsigned long long>(steady_ms()));
}

SdlBackend::~SdlBackend() {
  if (stats_wanted()) say_stats();
  // Texture, renderer and window go in this order because each belongs to the next. The handles
  // are non-null only after SDL was loaded, and video_ guards the rest, so a run without a window
  // makes no SDL call here.
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (video_) {
    SDL_ShowCursor(SDL_ENABLE);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
  }
}

int SdlBackend::open_screen(std::string* why) {
  // Opening again keeps the window and only redraws it in full.
  if (window_) {
    present_if_changed(true);
    return grOk;
  }
  if (!video_) {
    if (!sdl_video::start(why)) return grNotDetected;
    // Stays set even if the window fails below, so another attempt does not start video twice and
    // the destructor still shuts it down.
    video_ = true;
  }
  // The scale is passed by address: open_window writes back the one it really used. A null window
  // needs no check here, as choose_presenter fails on it and gives the reason.
  window_ = sdl_video::open_window(&settings_.scale, settings_.fullscreen);
  sdl_video::Presenter presenter;
  if (!sdl_video::choose_presenter(window_, &presenter, why)) {
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    return grNotDetected;
  }
  // The backend owns the renderer and texture from here on. Either texture_ or surface_ is now
  // set, which ready() demands before the first frame below can be shown.
  renderer_ = presenter.renderer;
  texture_ = presenter.texture;
  surface_ = presenter.surface;
  // Without this handler SIGUSR1 would end the process, so it answers only when the statistics
  // were asked for.
  if (stats_wanted()) std::signal(SIGUSR1, ask_stats);
  // The driver's pointer is drawn into the picture; the host's stays away.
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  // Modifiers already held when the window opens send no key event of their own, so their state is
  // fetched once.
  set_shift_state(sdl_keys::bios_shift_state(SDL_GetModState()));
  present_if_changed(true);
  return grOk;
}

// Nothing is drawn here; the next pump or wait that may show a frame redraws everything.
void SdlBackend::close_screen() { dirty_ = true; }

uint64_t SdlBackend::now_ms() { return steady_ms(); }

uint64_t SdlBackend::time_of_day_ms() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  // Milliseconds since local midnight: 13:05:07.250 gives 46800000 + 300000 + 7000 + 250 =
  // 47107250. Unlike now_ms, this can jump when the clock is set or summer time changes.
  return static_cast<uint64_t>(local.tm_hour) * 3600000 +
         static_cast<uint64_t>(local.tm_min) * 60000 +
         static_cast<uint64_t>(local.tm_sec) * 1000 + static_cast<uint64_t>(ms);
}

bool SdlBackend::changed_since_present() const {
  const bool graph = ingraphmode();
  if (dirty_ || !shown_ || graph != graph_) return true;
  // The pointer counts as a change only in graphics mode; in text mode the text generation alone
  // decides.
  if (graph) return fb_gen_ != framebuffergeneration() || mouse_gen_ != mouse_generation();
  return text_gen_ != textscreen_generation();
}

void SdlBackend::present_if_changed(bool force) {
  if (!ready()) return;
  if (!force && !changed_since_present()) return;
  const bool graph = ingraphmode();
  // The parts to show again: what was drawn, and where the pointer was and
  // is when it moved or changed; everything after a change of mode, of the
  // window, or in text mode.
  const bool whole = force || dirty_ || !shown_ || graph != graph_ || !graph;
  const ScreenRect drawn = framebuffer_take_damage();
  const ScreenRect pointer = pointer_rect();
  ScreenRect parts[kMostFrameParts];
  // changed_parts needs the pointer's old place and the old mouse generation, so this must run
  // before the fields below are overwritten.
  const int n = whole ? whole_screen(parts)
                      : changed_parts(drawn, mouse_gen_ != mouse_generation(), pointer_shown_,
                                      pointer, parts);
  // Recorded before the test for no parts, so that a change with nothing to show is not found
  // again at every call.
  graph_ = graph;
  fb_gen_ = framebuffergeneration();
  mouse_gen_ = mouse_generation();
  text_gen_ = textscreen_generation();
  pointer_shown_ = pointer;
  dirty_ = false;
  shown_ = true;
  if (n == 0) return;
  for (int i = 0; i < n; ++i) compose_rgb(pixels_.data(), parts[i]);
  if (surface_) {
    if (!present_to_surface(parts, n, whole)) {
      // No surface to write now: the next frame shows the picture whole.
      dirty_ = true;
      // The time is stamped although no frame was shown, so due_for_present puts the retry a frame
      // later instead of at once.
      last_present_ = steady_ms();
      return;
    }
  } else {
    present_to_renderer(parts, n);
  }
  last_present_ = steady_ms();
  stat_frames = ++frames_;
}

void SdlBackend::present_to_renderer(const ScreenRect* parts, int n) {
  for (int i = 0; i < n; ++i) {
    const ScreenRect& p = parts[i];
    // ScreenRect includes both its ends, hence the + 1: x1 = 10 and x2 = 19 are 10 pixels. The
    // source pointer starts at the part's corner, but the pitch remains that of a full picture
    // row.
    const SDL_Rect r{p.x1, p.y1, p.x2 - p.x1 + 1, p.y2 - p.y1 + 1};
    SDL_UpdateTexture(texture_, &r, pixels_.data() + p.y1 * W + p.x1,
                      W * static_cast<int>(sizeof(uint32_t)));
  }
  int ow = W, oh = H;
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  const PictureFit fit = fit_picture(ow, oh);
  const SDL_Rect dest{fit.left, fit.top, W * fit.scale, H * fit.scale};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // Only changed parts were uploaded, yet the whole texture is drawn each time, because SDL does
  // not promise to keep the back buffer's contents after a present.
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
  SDL_RenderPresent(renderer_);
}

bool SdlBackend::present_to_surface(const ScreenRect* parts, int n, bool whole) {
  // Fetched anew for every frame, since SDL invalidates the window's surface when the window is
  // resized. The rows below are written as 32-bit values, so any other pixel size is refused.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface || surface->format->BytesPerPixel != 4) return false;
  const PictureFit fit = fit_picture(surface->w, surface->h);
  const int scale = fit.scale;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  // The picture's colours in the surface's format.
  const SDL_PixelFormat* f = surface->format;
  // When the masks match 0xRRGGBB, a colour needs only the alpha bits added, which avoids an
  // SDL_MapRGB call for each pixel.
  const bool same = f->Rmask == 0xff0000 && f->Gmask == 0xff00 && f->Bmask == 0xff;
  auto colour = [&](uint32_t rgb) {
    return same ? rgb | f->Amask
                : SDL_MapRGB(f, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                             static_cast<Uint8>(rgb));
  };
  auto* base = static_cast<uint8_t*>(surface->pixels);
  const int pitch = surface->pitch;
  SDL_Rect shown[kMostFrameParts];
  // The black border is repainted only with a whole frame; partial frames write nothing outside
  // the picture.
  if (whole) SDL_FillRect(surface, nullptr, colour(0));
  for (int i = 0; i < n; ++i) {
    const ScreenRect& p = parts[i];
    const int x0 = fit.left + p.x1 * scale;
    const int width = (p.x2 - p.x1 + 1) * scale;
    for (int y = p.y1; y <= p.y2; ++y) {
      const uint32_t* src = pixels_.data() + y * W;
      const int top = fit.top + y * scale;
      // A line that does not fit in the surface is left out entirely, not clipped. This happens
      // when the window is smaller than the picture, where the offsets turn negative.
      if (top < 0 || top + scale > surface->h || x0 < 0 || x0 + width > surface->w) continue;
      auto* row = reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(top) * pitch) + x0;
      uint32_t* out = row;
      for (int x = p.x1; x <= p.x2; ++x) {
        const uint32_t c = colour(src[x]);
        for (int k = 0; k < scale; ++k) *out++ = c;
      }
      // The first of the scaled lines is built pixel by pixel and the other scale - 1 are copies
      // of it. Pitch counts bytes, hence x0 * 4.
      for (int k = 1; k < scale; ++k)
        std::memcpy(base + static_cast<ptrdiff_t>(top + k) * pitch + x0 * 4, row,
                    static_cast<size_t>(width) * 4);
    }
    shown[i] = SDL_Rect{x0, fit.top + p.y1 * scale, width, (p.y2 - p.y1 + 1) * scale};
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (whole) return SDL_UpdateWindowSurface(window_) == 0;
  return SDL_UpdateWindowSurfaceRects(window_, shown, n) == 0;
}

PictureFit SdlBackend::fit_picture(int w, int h) {
  PictureFit fit;
  // A 1920 x 1080 window gives min(3, 2) = 2, a 1280 x 960 picture at left 320 and top 60. Below
  // 640 x 480 the scale stays 1 and an offset becomes negative.
  fit.scale = std::max(1, std::min(w / W, h / H));
  fit.left = (w - W * fit.scale) / 2;
  fit.top = (h - H * fit.scale) / 2;
  return fit;
}

void SdlBackend::window_to_picture(const PictureFit& fit, int wx, int wy, int* x, int* y) {
  const int s = std::max(1, fit.scale);
  // Left of or above the picture is its edge; floor division keeps -1 at -1.
  auto along = [s](int v, int origin, int size) {
    // With scale 2 and origin 10, place 15 gives 5 / 2 = 2, while place 9 gives -1, which is
    // clamped to 0. Far to the right the result stops at size - 1.
    const int d = v - origin;
    const int q = d >= 0 ? d / s : -((-d + s - 1) / s);
    return std::clamp(q, 0, size - 1);
  };
  *x = along(wx, fit.left, W);
  *y = along(wy, fit.top, H);
}

PictureFit SdlBackend::current_fit() const {
  int w = W, h = H;
  // Mouse events come in window coordinates, so the fit is taken from the window's size and not
  // from the renderer's output.
  if (window_) SDL_GetWindowSize(window_, &w, &h);
  return fit_picture(w, h);
}

WindowSettings SdlBackend::window_settings() const { return settings_; }

bool SdlBackend::interactive() const { return window_ != nullptr; }

bool SdlBackend::can_show_window() const {
  // Tested first because any SDL call would load the library, even in a run that never opens a
  // window.
  if (!video_) return false;
  if (is_x11_driver()) return true;
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* display = SDL_getenv("DISPLAY");
  return driver && std::strcmp(driver, "wayland") == 0 && display && *display;
}

bool SdlBackend::window_place(int* x, int* y) const {
  if (!window_) return false;
  SDL_GetWindowPosition(window_, x, y);
  return true;
}

void SdlBackend::toggle_fullscreen() {
  if (!window_) return;
  const bool to_full = !settings_.fullscreen;
  // On failure the setting keeps its old value, so it still tells the window's real state.
  if (SDL_SetWindowFullscreen(window_, to_full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  settings_.fullscreen = to_full;
  dirty_ = true;
}

void SdlBackend::handle(const SDL_Event& e) {
  auto place = [this](int wx, int wy) {
    int x = 0, y = 0;
    window_to_picture(current_fit(), wx, wy, &x, &y);
    mouse_input_move(x, y);
  };
  switch (e.type) {
    case SDL_QUIT:
      request_quit();
      break;
    case SDL_MOUSEMOTION:
      place(e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int b = e.button.button == SDL_BUTTON_LEFT     ? 0
              : e.button.button == SDL_BUTTON_RIGHT  ? 1
              : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                     : -1;
      if (b < 0) break;
      // The pointer is moved before the button changes, so the click counts at the event's own
      // place even if no motion event came first.
      place(e.button.x, e.button.y);
      mouse_input_button(b, e.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    case SDL_KEYDOWN: {
      const int mods = e.key.keysym.mod;
      set_shift_state(sdl_keys::bios_shift_state(mods));
      const int key = e.key.keysym.sym;
      if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (mods & KMOD_ALT)) {
        // Key repeat is ignored here, or holding Alt+Enter would flip the window back and forth.
        if (!e.key.repeat) toggle_fullscreen();
        break;  // not a key for the system
      }
      // Keys that give text return 0 here and arrive through SDL_TEXTINPUT instead, so one press
      // is not entered twice.
      if (const int code = sdl_keys::dos_key_code(key, mods)) key_input(code);
      break;
    }
    case SDL_TEXTINPUT:
      for (int code : sdl_keys::dos_text_codes(e.text.text)) key_input(code);
      break;
    case SDL_KEYUP:
      set_shift_state(sdl_keys::bios_shift_state(e.key.keysym.mod));
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !settings_.fullscreen &&
          !(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN)) {
        // Only a windowed size updates the scale, so the one kept in the settings survives a spell
        // in fullscreen.
        settings_.scale = fit_picture(e.window.data1, e.window.data2).scale;
      }
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_RESTORED)
        dirty_ = true;
      break;
    default:
      break;
  }
}

void SdlBackend::drain() {
  if (!video_) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e);
}

void SdlBackend::wait_for_stdin(unsigned ms) {
  // Before the window exists the terminal is the keyboard.
  if (!stdin_done_) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(ms));
    if (r > 0 && (p.revents & (POLLIN | POLLHUP))) {
      char buf[64];
      ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      // End of input or a read error ends the use of the terminal for good; later calls only
      // sleep.
      if (n <= 0) {
        stdin_done_ = true;
        return;
      }
      for (ssize_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(buf[i]);
        // Enter in a terminal sends a line feed, while the key code for Enter is 13.
        key_input(c == '\n' ? 13 : c);
      }
      return;
    }
    if (r >= 0 && !(p.revents & (POLLERR | POLLNVAL))) return;
    stdin_done_ = true;
  }
  // With stdin finished, poll could return at once each time, so a plain sleep keeps the caller
  // from spinning.
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SdlBackend::pump() {
  drain();
  if (due_for_present() == 0) present_if_changed();
}

uint64_t SdlBackend::due_for_present() {
  if (!ready() || !changed_since_present()) return kNoDeadline;
  // After a frame at 1000 the next may come at 1016: asked at 1010 this returns 1016, and at 1020
  // it returns 0.
  const uint64_t next = last_present_ + kFrameMs;
  const uint64_t now = steady_ms();
  return now >= next ? 0 : next;
}

void SdlBackend::wait(uint64_t until) {
  if (!window_) {
    // Before the window exists the terminal is the keyboard; a short wait
    // keeps answering it.
    const uint64_t now = steady_ms();
    // At least 1 ms even for a deadline already past, and at most kIdleWaitMs even with no
    // deadline.
    wait_for_stdin(static_cast<unsigned>(std::clamp<uint64_t>(until > now ? until - now : 0, 1, kIdleWaitMs)));
    return;
  }
  // What changed is shown now, or at the next frame when the last one was
  // shown less than a frame ago.
  const uint64_t frame = due_for_present();
  if (frame == 0) present_if_changed();
  else until = std::min(until, frame);
  // SDL takes -1 as waiting without limit and 0 as only looking. Longer waits are capped to fit an
  // int, so callers must expect to return before their deadline.
  int timeout = -1;
  if (until != kNoDeadline) {
    const uint64_t now = steady_ms();
    timeout = until > now ? static_cast<int>(std::min<uint64_t>(until - now, INT32_MAX)) : 0;
  }
  ++wakeups_;
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, timeout)) {
    handle(e);
    // One wake-up handles everything queued, so a burst of mouse motion leads to one frame and not
    // one for each event.
    drain();
  }
  stat_wakeups = wakeups_;
  if (due_for_present() == 0) present_if_changed();
}

void SdlBackend::sleep(unsigned ms) {
  // wait also returns for input and frames, so it is repeated until the deadline; the window stays
  // alive during the sleep.
  const uint64_t deadline = steady_ms() + ms;
  if (!window_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  while (steady_ms() < deadline) wait(deadline);
}

}  // namespace backends
