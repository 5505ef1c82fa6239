#pragma once
// The interface's pictures and the menus' painted backdrops, drawn as vector
// art by a small antialiased rasteriser at whatever size they are shown, by
// the names scene content gives (an Image's "sprite", a SpriteRenderer's
// sprite name, the battery gauge's states, page pictures, icons).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fk::render {

// Straight (not premultiplied) 8-bit RGBA, rows from the top, sRGB colours.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Draws a sprite at width x height pixels (each 1..4096), or nothing for a
// name no drawing answers to. Panels and buttons stretch to any size with
// corners of a fixed share of the shorter side; icons keep their aspect,
// centred; backdrops cover the picture, cropped, never stretched. Draw a
// sprite at the size it is shown and keep it (by name and size); a big
// panel takes some milliseconds, so draw each when first shown rather than
// all at start.
std::optional<Image> drawSprite(std::string_view name, int width, int height);
bool spriteKnown(std::string_view name);
// Besides the content's names, the renderer's own: "fx/sparkle", "fx/dust"
// (particles), "fx/glow" (a bulb's halo) and "fx/flashlight cookie" (the
// beam's pattern, white on black, to multiply the spot light by).
const std::vector<std::string>& knownSpriteNames();

// Writes an image as PNG; false (and nothing half-written left) on failure.
bool writePng(const std::string& path, const Image& image);

}  // namespace fk::render
