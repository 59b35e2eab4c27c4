// Setting up SDL's video for the window: starting SDL, opening the window
// with its icon, and choosing how frames reach it (a renderer on the
// graphics card, or the window's own surface where a renderer would draw on
// the CPU; VEXDRAL_PRESENT=renderer or =surface asks for one).
#pragma once

#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace backends::sdl_video {

// Loads SDL and starts its video; false, with the reason, when there is no
// display to show a window on (a driver that shows nobody anything counts
// only when asked for by name).
bool start(std::string* why);
// Opens the window at *scale (0: as large as fits; at most as large as fits
// the screen), giving the scale used in *scale; nullptr when it cannot.
SDL_Window* open_window(int* scale, bool fullscreen);

// How frames reach the window: a renderer with its streaming texture, or
// the window's surface.
struct Presenter {
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  bool surface = false;
};
// Chooses the presenter of the window; false, with the reason, when there
// is none (nothing is left made).
bool choose_presenter(SDL_Window* window, Presenter* presenter, std::string* why);

}  // namespace backends::sdl_video
