#pragma once
// Texture2D as the SDL renderer sees it (private to engine/render): surfaces in, SDL textures out.
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace blib {
struct Bitmap;
class Texture2D;

namespace sdl {
// Takes ownership of `surface` (any format): its pixels as RGBA8888, empty when it is null or cannot
// be converted.
Bitmap takeSurface(SDL_Surface* surface);
// The renderer's copy of `texture` (made on first use); `grey` gives the luminance twin. Null when the
// texture has no pixels.
SDL_Texture* textureFor(Texture2D& texture, SDL_Renderer* renderer, bool grey);
// Drops every copy made for `renderer` (it is going away).
void forgetRenderer(SDL_Renderer* renderer);
}  // namespace sdl
}  // namespace blib
