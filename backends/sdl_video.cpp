// Setting up SDL's video, the window and the way frames reach it.
#include "backends/sdl_video.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "backends/icon.h"
#include "backends/present.h"
#include "backends/sdl_library.h"
#include "platform/graphics.h"

namespace backends::sdl_video {

using namespace platform;  // the machine a backend presents

namespace {

constexpr int W = kPresentWidth;
constexpr int H = kPresentHeight;

// The window's icon, drawn in the program's colours.
void set_window_icon(SDL_Window* window) {
  constexpr int kSize = 64;
  const std::vector<uint8_t> icon = draw_icon(kSize);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return;
  for (int y = 0; y < kSize; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < kSize; ++x) {
      const uint8_t index = icon[static_cast<size_t>(y) * kSize + x];
      row[x] = index == kIconClear ? 0 : 0xff000000u | kPalette[index & 15];
    }
  }
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

// A renderer that rasterises on the CPU (SDL's own, or OpenGL through a
// software rasteriser such as llvmpipe) scales the whole picture for every
// frame; writing the window's surface costs only the changed pixels.
bool software_renderer(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
  if (info.flags & SDL_RENDERER_SOFTWARE) return true;
  if (info.name && std::strncmp(info.name, "opengl", 6) == 0) {
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned kGlRenderer = 0x1F01;
    const auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const auto* name = get ? reinterpret_cast<const char*>(get(kGlRenderer)) : nullptr;
    if (!name) return false;
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software"})
      if (std::strstr(name, soft)) return true;
  }
  return false;
}

// Whether a text SDL gave (a driver's name, a variable) is `name`.
bool is(const char* text, const char* name) { return text && std::strcmp(text, name) == 0; }

}  // namespace

bool start(std::string* why) {
  if (!sdl::load(why)) return false;
  // Ctrl-C in the terminal keeps ending the program at once.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (why) *why = SDL_GetError();
    return false;
  }
  // Without a display SDL falls back to drivers that show nobody anything;
  // take one only when the user asked for it by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if ((is(driver, "offscreen") || is(driver, "dummy")) &&
      !is(asked, driver)) {
    if (why) *why = "no display to open a window on";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  return true;
}

SDL_Window* open_window(int* scale, bool fullscreen) {
  // The scale asked for, at most the largest that fits the screen's usable
  // area; as large as fits when none was asked for.
  int fits = 1;
  SDL_Rect r;
  if (SDL_GetDisplayUsableBounds(0, &r) == 0) fits = std::max(1, std::min(r.w / W, r.h / H));
  *scale = *scale > 0 ? std::min(*scale, fits) : fits;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = SDL_CreateWindow("VEXDRAL", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        W * *scale, H * *scale, flags);
  if (window) {
    SDL_SetWindowMinimumSize(window, W, H);
    set_window_icon(window);
  }
  return window;
}

bool choose_presenter(SDL_Window* window, Presenter* p, std::string* why) {
  // Frames go through a renderer where it draws on the graphics card, and
  // straight into the window's surface where it would draw on the CPU.
  const char* way = SDL_getenv("VEXDRAL_PRESENT");
  const bool surface_asked = is(way, "surface");
  const bool renderer_asked = is(way, "renderer");
  if (window && !surface_asked) p->renderer = SDL_CreateRenderer(window, -1, 0);
  if (p->renderer && !renderer_asked && software_renderer(p->renderer)) {
    SDL_DestroyRenderer(p->renderer);
    p->renderer = nullptr;
  }
  if (window && !p->renderer && !renderer_asked) {
    // The window system's own image of the window, not one made by a renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    p->surface = SDL_GetWindowSurface(window) != nullptr &&
                 SDL_GetWindowSurface(window)->format->BytesPerPixel == 4;
  }
  if (window && !p->renderer && !p->surface)
    p->renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (p->renderer)
    p->texture = SDL_CreateTexture(p->renderer, SDL_PIXELFORMAT_RGB888,
                                   SDL_TEXTUREACCESS_STREAMING, W, H);
  if (p->texture || p->surface) return true;
  if (why) *why = SDL_GetError();
  if (p->renderer) SDL_DestroyRenderer(p->renderer);
  p->renderer = nullptr;
  return false;
}

}  // namespace backends::sdl_video
