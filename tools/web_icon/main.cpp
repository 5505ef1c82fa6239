// The page's home-screen icons: an old brass key in a dark room, drawn in
// code at 192 and 512 pixels and written as PNG into the folder given.
//
//   node fivekeys_icon.js OUT_DIR     writes OUT_DIR/icon-192.png and icon-512.png
//
// The key keeps to the middle four fifths, so a launcher's round or
// squircle mask never cuts it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

struct Colour {
    float r, g, b;
};

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float mix(float a, float b, float t) { return a + (b - a) * t; }
Colour mix(Colour a, Colour b, float t) { return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)}; }

float length(float x, float y) { return std::sqrt(x * x + y * y); }

// Distance to a box of half sizes (hx, hy) centred at the origin.
float box(float x, float y, float hx, float hy) {
    const float dx = std::abs(x) - hx, dy = std::abs(y) - hy;
    return length(std::max(dx, 0.0f), std::max(dy, 0.0f)) + std::min(std::max(dx, dy), 0.0f);
}

// The key, laid along x from its bow (left) to its bit (right), in units
// of the icon's width around its centre: negative inside.
float key(float x, float y) {
    const float bow = std::abs(length(x + 0.24f, y) - 0.12f) - 0.045f;  // the ring
    const float shaft = box(x - 0.08f, y, 0.22f, 0.03f);
    const float tooth1 = box(x - 0.22f, y + 0.07f, 0.025f, 0.06f);
    const float tooth2 = box(x - 0.12f, y + 0.055f, 0.022f, 0.045f);
    const float collar = box(x - 0.13f + 0.2f, y, 0.018f, 0.055f);
    return std::min({bow, shaft, tooth1, tooth2, collar});
}

std::vector<uint8_t> drawIcon(int size) {
    std::vector<uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
    const float pixel = 1.0f / static_cast<float>(size);
    // Turned a little, as if dropped on the floorboards.
    const float turn = -0.6f, c = std::cos(turn), s = std::sin(turn);
    const Colour room{0.035f, 0.03f, 0.04f}, glow{0.22f, 0.12f, 0.05f};
    const Colour brassDark{0.42f, 0.29f, 0.10f}, brassLight{0.93f, 0.76f, 0.38f};
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            const float u = (static_cast<float>(px) + 0.5f) * pixel - 0.5f;
            const float v = (static_cast<float>(py) + 0.5f) * pixel - 0.5f;
            // A dim lamp's pool of light behind the key.
            const float lamp = clamp01(1 - length(u, v) / 0.55f);
            Colour colour = mix(room, glow, lamp * lamp);
            const float x = u * c - v * s, y = u * s + v * c;
            const float d = key(x - 0.05f, y);
            const float shadow = clamp01(1 - (key(x - 0.062f, y - 0.018f) + 0.01f) / 0.05f);
            colour = mix(colour, Colour{0, 0, 0}, 0.6f * shadow);
            const float inside = clamp01(0.5f - d / pixel);  // antialiased edge
            if (inside > 0) {
                // Lit from the top left: brighter towards the light and on the rims.
                const float light = clamp01(0.55f - (u + v) * 0.9f);
                const float rim = clamp01(1 + d / 0.02f);
                Colour brass = mix(brassDark, brassLight, clamp01(light * 0.8f + rim * 0.35f));
                colour = mix(colour, brass, inside);
            }
            uint8_t* out = &rgba[(static_cast<std::size_t>(py) * size + px) * 4];
            out[0] = static_cast<uint8_t>(std::lround(clamp01(colour.r) * 255));
            out[1] = static_cast<uint8_t>(std::lround(clamp01(colour.g) * 255));
            out[2] = static_cast<uint8_t>(std::lround(clamp01(colour.b) * 255));
            out[3] = 255;
        }
    }
    return rgba;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fivekeys_icon OUT_DIR\n");
        return 2;
    }
    for (int size : {192, 512}) {
        const std::string path = std::string(argv[1]) + "/icon-" + std::to_string(size) + ".png";
        const std::vector<uint8_t> rgba = drawIcon(size);
        if (!stbi_write_png(path.c_str(), size, size, 4, rgba.data(), size * 4)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
