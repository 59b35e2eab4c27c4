// SDL2 is loaded when the first window is asked for, not when the program
// starts: a headless run never maps the window library and the dozens of
// libraries behind it.
//
// Included after <SDL.h> by the SDL backend alone: each SDL call there goes
// to the function of the library loaded at run time, looked up once.
#pragma once

#include <string>

namespace backends::sdl {

// Loads SDL2 (once); false, with the reason, when it cannot be loaded.
bool load(std::string* why);
// A function of the library by name (loading it first); nullptr when it
// cannot be loaded.
void* symbol(const char* name);

}  // namespace backends::sdl

#define VEXDRAL_SDL_FUNCTION(name)                                                          \
  ([] {                                                                                    \
    static const auto f = reinterpret_cast<decltype(&::name)>(::backends::sdl::symbol(#name)); \
    return f;                                                                              \
  }())

#define SDL_CreateRGBSurfaceWithFormat VEXDRAL_SDL_FUNCTION(SDL_CreateRGBSurfaceWithFormat)
#define SDL_CreateRenderer VEXDRAL_SDL_FUNCTION(SDL_CreateRenderer)
#define SDL_CreateTexture VEXDRAL_SDL_FUNCTION(SDL_CreateTexture)
#define SDL_CreateWindow VEXDRAL_SDL_FUNCTION(SDL_CreateWindow)
#define SDL_DestroyRenderer VEXDRAL_SDL_FUNCTION(SDL_DestroyRenderer)
#define SDL_DestroyTexture VEXDRAL_SDL_FUNCTION(SDL_DestroyTexture)
#define SDL_DestroyWindow VEXDRAL_SDL_FUNCTION(SDL_DestroyWindow)
#define SDL_FillRect VEXDRAL_SDL_FUNCTION(SDL_FillRect)
#define SDL_FreeSurface VEXDRAL_SDL_FUNCTION(SDL_FreeSurface)
#define SDL_GL_GetProcAddress VEXDRAL_SDL_FUNCTION(SDL_GL_GetProcAddress)
#define SDL_GetCurrentVideoDriver VEXDRAL_SDL_FUNCTION(SDL_GetCurrentVideoDriver)
#define SDL_GetDisplayUsableBounds VEXDRAL_SDL_FUNCTION(SDL_GetDisplayUsableBounds)
#define SDL_GetError VEXDRAL_SDL_FUNCTION(SDL_GetError)
#define SDL_GetModState VEXDRAL_SDL_FUNCTION(SDL_GetModState)
#define SDL_GetRendererInfo VEXDRAL_SDL_FUNCTION(SDL_GetRendererInfo)
#define SDL_GetRendererOutputSize VEXDRAL_SDL_FUNCTION(SDL_GetRendererOutputSize)
#define SDL_GetWindowFlags VEXDRAL_SDL_FUNCTION(SDL_GetWindowFlags)
#define SDL_GetWindowPosition VEXDRAL_SDL_FUNCTION(SDL_GetWindowPosition)
#define SDL_GetWindowSize VEXDRAL_SDL_FUNCTION(SDL_GetWindowSize)
#define SDL_GetWindowSurface VEXDRAL_SDL_FUNCTION(SDL_GetWindowSurface)
#define SDL_InitSubSystem VEXDRAL_SDL_FUNCTION(SDL_InitSubSystem)
#define SDL_LockSurface VEXDRAL_SDL_FUNCTION(SDL_LockSurface)
#define SDL_MapRGB VEXDRAL_SDL_FUNCTION(SDL_MapRGB)
#define SDL_PollEvent VEXDRAL_SDL_FUNCTION(SDL_PollEvent)
#define SDL_Quit VEXDRAL_SDL_FUNCTION(SDL_Quit)
#define SDL_QuitSubSystem VEXDRAL_SDL_FUNCTION(SDL_QuitSubSystem)
#define SDL_RenderClear VEXDRAL_SDL_FUNCTION(SDL_RenderClear)
#define SDL_RenderCopy VEXDRAL_SDL_FUNCTION(SDL_RenderCopy)
#define SDL_RenderPresent VEXDRAL_SDL_FUNCTION(SDL_RenderPresent)
#define SDL_SetHint VEXDRAL_SDL_FUNCTION(SDL_SetHint)
#define SDL_SetRenderDrawColor VEXDRAL_SDL_FUNCTION(SDL_SetRenderDrawColor)
#define SDL_SetWindowFullscreen VEXDRAL_SDL_FUNCTION(SDL_SetWindowFullscreen)
#define SDL_SetWindowIcon VEXDRAL_SDL_FUNCTION(SDL_SetWindowIcon)
#define SDL_SetWindowMinimumSize VEXDRAL_SDL_FUNCTION(SDL_SetWindowMinimumSize)
#define SDL_ShowCursor VEXDRAL_SDL_FUNCTION(SDL_ShowCursor)
#define SDL_StartTextInput VEXDRAL_SDL_FUNCTION(SDL_StartTextInput)
#define SDL_UnlockSurface VEXDRAL_SDL_FUNCTION(SDL_UnlockSurface)
#define SDL_UpdateTexture VEXDRAL_SDL_FUNCTION(SDL_UpdateTexture)
#define SDL_UpdateWindowSurface VEXDRAL_SDL_FUNCTION(SDL_UpdateWindowSurface)
#define SDL_UpdateWindowSurfaceRects VEXDRAL_SDL_FUNCTION(SDL_UpdateWindowSurfaceRects)
#define SDL_WaitEventTimeout VEXDRAL_SDL_FUNCTION(SDL_WaitEventTimeout)
#define SDL_getenv VEXDRAL_SDL_FUNCTION(SDL_getenv)
