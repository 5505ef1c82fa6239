// The page's home-screen icons: the game's own key icon (the sprite the
// inventory shows) in a lamp's pool of light on the house's dark, drawn at
// 192 and 512 pixels and written as PNG into the folder given.
//
//   node fivekeys_icon.js OUT_DIR     writes OUT_DIR/icon-192.png and icon-512.png
//
// The key keeps to the middle three fifths, so a launcher's round or
// squircle mask never cuts it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/render/assets/sprite.hpp"

namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float mix(float a, float b, float t) { return a + (b - a) * t; }

std::optional<fk::render::Image> drawIcon(int size) {
    const int keySize = size * 3 / 5;
    const auto key = fk::render::drawSprite("ui/key icon", keySize, keySize);
    if (!key) return std::nullopt;
    fk::render::Image icon;
    icon.width = icon.height = size;
    icon.rgba.resize(static_cast<std::size_t>(size) * size * 4);
    const int offset = (size - keySize) / 2;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) - 0.5f;
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) - 0.45f;
            // A dim lamp's pool of light behind the key, on the house's dark.
            const float lamp = clamp01(1 - std::sqrt(u * u + v * v) / 0.6f);
            float rgb[3] = {mix(0.035f, 0.24f, lamp * lamp), mix(0.03f, 0.13f, lamp * lamp), mix(0.04f, 0.05f, lamp * lamp)};
            const int kx = x - offset, ky = y - offset;
            if (kx >= 0 && ky >= 0 && kx < keySize && ky < keySize) {
                const uint8_t* k = &key->rgba[(static_cast<std::size_t>(ky) * keySize + kx) * 4];
                const float a = static_cast<float>(k[3]) / 255.0f;
                for (int c = 0; c < 3; ++c) rgb[c] = mix(rgb[c], static_cast<float>(k[c]) / 255.0f, a);
            }
            uint8_t* out = &icon.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(std::lround(clamp01(rgb[c]) * 255));
            out[3] = 255;
        }
    }
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fivekeys_icon OUT_DIR\n");
        return 2;
    }
    for (int size : {192, 512}) {
        const std::string path = std::string(argv[1]) + "/icon-" + std::to_string(size) + ".png";
        const auto icon = drawIcon(size);
        if (!icon) {
            std::fprintf(stderr, "the key icon is not among the game's sprites\n");
            return 1;
        }
        if (!fk::render::writePng(path, *icon)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
