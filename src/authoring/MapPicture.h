#pragma once
// Top-down pictures of the editor's maps for the level designers' tools, drawn on the CPU from the
// very meshes and images the editor builds: a block grid's chunk quads textured with the palette
// (each quad as its two triangles, texture coordinates interpolated as a GPU would, the palette
// sampled at the nearest texel), and a roguelike map's four layers in their order, each layer's
// images in sibling order.
#include <memory>

namespace kz9::engine {
class GameObject;
class Texture2D;
}  // namespace kz9::engine

namespace kz9 {

class Block;

// `cellPixels` pixels per cell edge; row 0 is at the bottom. Null when the grid has no chunks or the
// picture would exceed 16 Mi pixels.
std::shared_ptr<engine::Texture2D> DrawBlockGrid(const Block& grid, const engine::Texture2D& palette, int cellPixels);
// The images under the map root's layers, `pixelsPerUnit` pixels per UI unit, with a margin of one
// pixel; null when no layer holds an image or the picture would exceed 16 Mi pixels.
std::shared_ptr<engine::Texture2D> DrawRoguelikeMap(const engine::GameObject& root, float pixelsPerUnit);

}  // namespace kz9
