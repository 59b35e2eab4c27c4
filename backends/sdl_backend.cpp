// The SDL backend.
#include "backends/sdl_backend.h"

#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/mousedrv.h"
#include "backends/present.h"

namespace platform {

namespace {

constexpr int W = kPresentWidth;
constexpr int H = kPresentHeight;
constexpr uint64_t kPumpPresentMs = 16;  // pump() presents at most this often
// A wake-up costs the host a few tens of microseconds, so a system that keeps
// polling an untouched screen every few milliseconds would cost about 1% of a
// core. After a quiet spell the idle wait grows; input still ends it at once.
constexpr uint64_t kQuietAfterMs = 500;
constexpr unsigned kQuietWaitMs = 50;

uint64_t steady_ms() {
  using namespace std::chrono;
  static const auto start = steady_clock::now();
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

int ext(int scan) { return 0x100 + scan; }

// US layout: the character a shifted key gives.
char shifted(char c) {
  static const char kFrom[] = "1234567890-=[]\\;',./`";
  static const char kTo[] = "!@#$%^&*()_+{}|:\"<>?~";
  for (int i = 0; kFrom[i]; ++i)
    if (kFrom[i] == c) return kTo[i];
  return c;
}

}  // namespace

SdlBackend::SdlBackend(int scale) : scale_(std::max(0, scale)), pixels_(W * H, 0) {
  steady_ms();
}

SdlBackend::~SdlBackend() {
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
  if (window_) {
    present_if_changed(true);
    return grOk;
  }
  if (!video_) {
    // Ctrl-C in the terminal keeps ending the program at once.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      if (why) *why = SDL_GetError();
      return grNotDetected;
    }
    // Without a display SDL falls back to drivers that show nobody anything;
    // take one only when the user asked for it by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(asked && std::strcmp(asked, driver) == 0)) {
      if (why) *why = "no display to open a window on";
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return grNotDetected;
    }
    video_ = true;
  }
  int scale = scale_;
  if (scale <= 0) {
    SDL_Rect r;
    scale = 1;
    if (SDL_GetDisplayUsableBounds(0, &r) == 0) scale = std::max(1, std::min(r.w / W, r.h / H));
  }
  scale_ = scale;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  window_ = SDL_CreateWindow("VEXDRAL", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, W * scale,
                             H * scale, SDL_WINDOW_SHOWN);
  if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_ && window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_)
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 W, H);
  if (!texture_) {
    if (why) *why = SDL_GetError();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = nullptr;
    return grNotDetected;
  }
  // The driver's pointer is drawn into the picture; the host's stays away.
  SDL_ShowCursor(SDL_DISABLE);
  set_shift_state(bios_shift_state(SDL_GetModState()));
  present_if_changed(true);
  return grOk;
}

void SdlBackend::close_screen() { dirty_ = true; }

uint64_t SdlBackend::now_ms() { return steady_ms(); }

uint64_t SdlBackend::time_of_day_ms() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return static_cast<uint64_t>(local.tm_hour) * 3600000 +
         static_cast<uint64_t>(local.tm_min) * 60000 +
         static_cast<uint64_t>(local.tm_sec) * 1000 + static_cast<uint64_t>(ms);
}

void SdlBackend::present_if_changed(bool force) {
  if (!texture_) return;
  bool graph = ingraphmode();
  bool changed = force || dirty_ || !shown_ || graph != graph_;
  if (graph) {
    changed = changed || fb_gen_ != framebuffergeneration() || mouse_gen_ != mouse_generation();
  } else {
    changed = changed || text_gen_ != textscreen_generation();
  }
  if (!changed) return;
  graph_ = graph;
  fb_gen_ = framebuffergeneration();
  mouse_gen_ = mouse_generation();
  text_gen_ = textscreen_generation();
  dirty_ = false;
  shown_ = true;
  compose_rgb(pixels_.data());
  SDL_UpdateTexture(texture_, nullptr, pixels_.data(), W * static_cast<int>(sizeof(uint32_t)));
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  last_present_ = steady_ms();
  last_activity_ = last_present_;
}

int SdlBackend::bios_shift_state(int mods) {
  int s = 0;
  if (mods & KMOD_RSHIFT) s |= 1;
  if (mods & KMOD_LSHIFT) s |= 2;
  if (mods & KMOD_CTRL) s |= 4;
  if (mods & KMOD_ALT) s |= 8;
  return s;
}

int SdlBackend::dos_key_code(int key, int mods) {
  const bool shift = (mods & KMOD_SHIFT) != 0;
  const bool ctrl = (mods & KMOD_CTRL) != 0;
  const bool alt = (mods & KMOD_ALT) != 0;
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
      return ext(72);
    case SDLK_DOWN:
      return ext(80);
    case SDLK_LEFT:
      return ext(75);
    case SDLK_RIGHT:
      return ext(77);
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
    case SDLK_KP_DIVIDE:
      return '/';
    case SDLK_KP_MULTIPLY:
      return '*';
    case SDLK_KP_MINUS:
      return '-';
    case SDLK_KP_PLUS:
      return '+';
    case SDLK_KP_PERIOD:
      return num ? '.' : ext(83);
    default:
      break;
  }
  if (key >= SDLK_F1 && key <= SDLK_F10) return ext(kScanF1 + (key - SDLK_F1));
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
    static const int kPad[9] = {79, 80, 81, 75, 0, 77, 71, 72, 73};
    int i = key - SDLK_KP_1;
    if (num) return '1' + i;
    return kPad[i] ? ext(kPad[i]) : 0;
  }
  if (key == SDLK_KP_0) return num ? '0' : ext(82);
  if (key < 32 || key > 126) return 0;
  if (alt) return 0;
  char c = static_cast<char>(key);
  if (c >= 'a' && c <= 'z') {
    if (ctrl) return c - 'a' + 1;
    bool upper = shift != ((mods & KMOD_CAPS) != 0);
    return upper ? c - 'a' + 'A' : c;
  }
  if (ctrl) return 0;
  return static_cast<unsigned char>(shift ? shifted(c) : c);
}

void SdlBackend::handle(const SDL_Event& e) {
  last_activity_ = steady_ms();
  auto place = [this](int wx, int wy) {
    int s = std::max(1, scale_);
    mouse_input_move(std::clamp(wx / s, 0, W - 1), std::clamp(wy / s, 0, H - 1));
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
      place(e.button.x, e.button.y);
      mouse_input_button(b, e.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    case SDL_KEYDOWN: {
      int mods = e.key.keysym.mod;
      set_shift_state(bios_shift_state(mods));
      int code = dos_key_code(e.key.keysym.sym, mods);
      if (code) key_input(code);
      break;
    }
    case SDL_KEYUP:
      set_shift_state(bios_shift_state(e.key.keysym.mod));
      break;
    case SDL_WINDOWEVENT:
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
      if (n <= 0) {
        stdin_done_ = true;
        return;
      }
      for (ssize_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(buf[i]);
        key_input(c == '\n' ? 13 : c);
      }
      return;
    }
    if (r >= 0 && !(p.revents & (POLLERR | POLLNVAL))) return;
    stdin_done_ = true;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SdlBackend::pump() {
  drain();
  if (texture_ && steady_ms() - last_present_ >= kPumpPresentMs) present_if_changed();
}

void SdlBackend::idle(unsigned max_ms) {
  if (!window_) {
    wait_for_stdin(std::max(1u, max_ms));
    return;
  }
  present_if_changed();
  unsigned wait = std::max(1u, max_ms);
  if (steady_ms() - last_activity_ >= kQuietAfterMs) wait = std::max(wait, kQuietWaitMs);
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, static_cast<int>(wait))) {
    handle(e);
    drain();
  }
}

void SdlBackend::sleep(unsigned ms) {
  const uint64_t deadline = steady_ms() + ms;
  if (!window_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  present_if_changed();
  for (;;) {
    uint64_t now = steady_ms();
    if (now >= deadline) break;
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, static_cast<int>(deadline - now))) {
      handle(e);
      drain();
      present_if_changed();
    }
  }
}

}  // namespace platform
