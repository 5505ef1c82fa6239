#include <cstdio>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO_FOPEN_WARNINGS
#include <stb/stb_image_write.h>

#include "platform/render/assets/sprite.hpp"

namespace fk::render {

bool writePng(const std::string& path, const Image& image) {
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) return false;
    // Written beside, then moved over: a reader never sees half a picture.
    const std::string part = path + ".part";
    if (!stbi_write_png(part.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
        std::remove(part.c_str());
        return false;
    }
    return std::rename(part.c_str(), path.c_str()) == 0;
}

}  // namespace fk::render
