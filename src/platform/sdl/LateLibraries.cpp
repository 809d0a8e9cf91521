#include "platform/sdl/LateLibraries.h"

#include <mutex>
#include <type_traits>

#include "platform/log/Log.h"

namespace Platform::Sdl {

namespace {

#ifdef __EMSCRIPTEN__
// The page links both libraries: their functions are taken as they are.
class Loader {
 public:
  explicit Loader(const char*) {}
  template <typename F>
  void Find(F& function, const char*, std::type_identity_t<F> linked) {
    function = linked;
  }
  bool Complete() const { return true; }
};
#define TESSEL_LINKED(name) &::name
#else
// Opens the library by its soname and looks its functions up by name; the first thing missing is
// logged (SDL's message names it), and a library that is not complete is closed again.
class Loader {
 public:
  explicit Loader(const char* soname) : _handle(SDL_LoadObject(soname)) {
    if (!_handle) Fail();
  }
  ~Loader() {
    if (_handle && !_complete) SDL_UnloadObject(_handle);
  }
  Loader(const Loader&) = delete;
  Loader& operator=(const Loader&) = delete;

  template <typename F>
  void Find(F& function, const char* name, std::type_identity_t<F>) {
    if (!_complete) return;
    function = reinterpret_cast<F>(SDL_LoadFunction(_handle, name));
    if (!function) Fail();
  }
  bool Complete() const { return _complete; }

 private:
  void Fail() {
    Log::Error("{}", SDL_GetError());
    _complete = false;
  }

  void* _handle;
  bool _complete = true;
};
// Never the linked symbol here: the game does not link the library.
#define TESSEL_LINKED(name) nullptr
#endif

#define TESSEL_FIND(name) loader.Find(table.name, #name, TESSEL_LINKED(name));

// A table filled on its first use, from whichever thread comes first; the others wait for it.
template <typename Table>
class Late {
 public:
  template <typename Fill>
  const Table* Get(const char* soname, Fill fill) {
    std::call_once(_once, [&] {
      Loader loader(soname);
      fill(loader, _table);
      _loaded = loader.Complete();
    });
    return _loaded ? &_table : nullptr;
  }

 private:
  std::once_flag _once;
  Table _table;
  bool _loaded = false;
};

}  // namespace

const ImageLibrary* Image() {
  static Late<ImageLibrary> late;
  return late.Get("libSDL2_image-2.0.so.0",
                  [](Loader& loader, ImageLibrary& table) { TESSEL_IMAGE_FUNCTIONS(TESSEL_FIND) });
}

const MixerLibrary* Mixer() {
  static Late<MixerLibrary> late;
  return late.Get("libSDL2_mixer-2.0.so.0",
                  [](Loader& loader, MixerLibrary& table) { TESSEL_MIXER_FUNCTIONS(TESSEL_FIND) });
}

}  // namespace Platform::Sdl
