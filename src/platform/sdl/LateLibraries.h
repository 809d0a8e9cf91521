#pragma once

// SDL2_image and SDL2_mixer, loaded the first time a picture is written or read and when audio
// opens, not at process start: what they pull in (image codecs, a synthesizer, sound servers) would
// cost every run before main(). Included only inside src/platform.
//
// Each table is filled once, from any thread; when the library or one of its functions is missing,
// that is logged once and the table is nullptr from then on. The browser build links both, and its
// tables hold the linked functions. Their errors are SDL's own (SDL_GetError()).

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>

namespace Platform::Sdl {

#define TESSEL_IMAGE_FUNCTIONS(X) \
  X(IMG_Load)                     \
  X(IMG_SavePNG_RW)

#define TESSEL_MIXER_FUNCTIONS(X) \
  X(Mix_OpenAudio)                \
  X(Mix_CloseAudio)               \
  X(Mix_AllocateChannels)         \
  X(Mix_ReserveChannels)          \
  X(Mix_LoadWAV_RW)               \
  X(Mix_FreeChunk)                \
  X(Mix_PlayChannel)              \
  X(Mix_HaltChannel)              \
  X(Mix_Pause)                    \
  X(Mix_Resume)                   \
  X(Mix_Playing)                  \
  X(Mix_Paused)                   \
  X(Mix_Volume)

// Members are named after the functions, so that a call reads as the library's own.
#define TESSEL_LATE_FUNCTION(name) decltype(&::name) name = nullptr;

struct ImageLibrary {
  TESSEL_IMAGE_FUNCTIONS(TESSEL_LATE_FUNCTION)
};

struct MixerLibrary {
  TESSEL_MIXER_FUNCTIONS(TESSEL_LATE_FUNCTION)
};

#undef TESSEL_LATE_FUNCTION

const ImageLibrary* Image();
const MixerLibrary* Mixer();

}  // namespace Platform::Sdl
