#pragma once
// Shared by the sprite drawings: the palette, a little noise, and the
// painted backdrops (backdrops.cpp).
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/assets/raster.hpp"

namespace fk::render::art {

// The interface's palette: bone white on soot, with a dried-blood accent.
inline const Rgba kInk = rgb(0xe8e0cc);
inline const Rgba kSoot = rgb(0x0c0d10);
inline const Rgba kBlood = rgb(0x7a1410);
inline const Rgba kAmber = rgb(0xe0a040);

float hash(float x, float y);
float noise(float x, float y);  // smooth value noise in 0..1
float fbm(float x, float y, int octaves = 3);

// A painted scene filling the canvas, or false for a name that is not one.
bool drawBackdrop(std::string_view name, Canvas& c);
bool isBackdrop(std::string_view name);
std::vector<std::string> backdropNames();

}  // namespace fk::render::art
