#pragma once
// Draws the UI canvases through the graphics device, after the cameras: every root canvas in
// sorting order, its graphics in hierarchy order, each graphic's mesh with its material, its
// texture (texts: their font's glyph atlas) and its canvas groups' alpha. Canvases cover the frame
// in screen pixels. The GPU meshes are kept per graphic and rebuilt when the graphic's mesh changes.
#include <cstdint>

namespace kz9::engine {

class GraphicsDevice;

class CanvasDrawer {
public:
    static void Draw(GraphicsDevice& device);
    static int drawnLastFrame();  // graphics drawn in the last frame
    static void ClearCache();     // lets go of every GPU mesh kept
};

}  // namespace kz9::engine
