#pragma once
// Everything the game draws that it makes itself: meshes, materials, sprites
// and text. Pure CPU code; the renderer uploads what these give.
#include "platform/render/assets/font.hpp"
#include "platform/render/assets/material.hpp"
#include "platform/render/assets/mesh.hpp"
#include "platform/render/assets/sprite.hpp"
