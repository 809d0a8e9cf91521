#pragma once

// What the engine's stages share among themselves; included only inside src/platform/engine.

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Components.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/math/PixelImage.h"
#include "platform/math/Vector.h"

namespace Platform::Engine {

struct DrawItem {
  int order = 0;
  int seq = 0;
  std::shared_ptr<Texture> texture;  // none: solid colour
  SDL_Rect source{};                 // the part of the texture drawn; empty: all of it
  Vector2 center, size;
  float angle = 0;  // degrees, clockwise on screen
  bool flipX = false, flipY = false;
  Color color = Color::White();
  bool clipped = false;
  SDL_Rect clip{};
  Node* node = nullptr;  // hit testing: interface node with a touch-catching graphic
  bool raycast = false;
};

struct Engine::Sdl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Surface* target = nullptr;
  bool vsync = false;
  bool paused = false;
  // The window must show the frame again though nothing in it changed (uncovered, resized).
  bool redraw = true;
  // What the last presented frame showed, and whether this frame presented anything.
  std::uint64_t shown = 0;
  bool presented = false;
  PixelImage lastFrame;
  // The draw list's storage, kept so that a frame allocates none: the frame's items and the
  // world's and interface's apart while they are gathered.
  std::vector<DrawItem> items, worldItems, uiItems;
};

// Text (TextLayout.cpp).
void SetFontPaths(const std::string& regular, const std::string& bold);
void CloseFonts();
// Rasterises the text's pieces at `scale` screen pixels per text pixel, wrapped (when asked) and
// fitted to a box of that many pixels (0: unbounded that way); kept until the text, its style, the
// scale or a box it no longer fits changes.
void LayoutText(Text& t, float scale, Vector2 box);

// Software blit (SoftwareBlit.cpp).
// Below this many pixels the extra copies cost more than the blending they save.
constexpr int kMinOpaqueSplit = 1024;
// Textures uploaded before a new renderer was made are uploaded again.
void NewRendererGeneration();
// The texture on this renderer, uploaded on first use; also finds its opaque rectangle.
SDL_Texture* Upload(SDL_Renderer* r, Texture& tex);
// Frees the texture's upload while its renderer exists; a renderer's end freed it already.
void ReleaseUpload(Texture& tex);
void BlendCopy(const PixelImage& img, const SDL_Rect& src, SDL_Surface* target, const SDL_Rect& dst,
               const SDL_Rect& visible, const Uint8 mod[4]);
// The same blend for a rectangle of one colour.
void BlendFill(SDL_Surface* target, const SDL_Rect& visible, const Uint8 color[4]);

}  // namespace Platform::Engine
