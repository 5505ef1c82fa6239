#pragma once
// A small antialiased vector rasteriser for the sprites: paths of lines and
// curves filled by the non-zero rule with exact coverage across each pixel
// and 8 sub-rows down it, strokes as filled outlines, and paints of solid
// colour, linear and radial gradients, or any function of the position.
#include <functional>
#include <vector>

#include "platform/render/assets/mesh.hpp"  // Vec2
#include "platform/render/assets/sprite.hpp"

namespace fk::render {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;  // sRGB, straight alpha
};
Rgba rgb(unsigned hex, float alpha = 1);  // 0xRRGGBB
Rgba mix(Rgba a, Rgba b, float t);

struct Paint {
    enum class Kind { Solid, Linear, Radial, Function };
    Kind kind = Kind::Solid;
    Rgba a, b;        // solid: a; gradients from a to b
    Vec2 p0, p1;      // linear: from p0 to p1; radial: centre p0, radius p1.x
    std::function<Rgba(float x, float y)> fn;  // in design units
    // A function paint that varies slowly (stains, grime, fog) is evaluated
    // on a lattice this many pixels apart and blended between: 0 = at every pixel.
    float coarse = 0;
    static Paint solid(Rgba c) { return {Kind::Solid, c, c, {}, {}, {}, 0}; }
    static Paint linear(Vec2 from, Vec2 to, Rgba a, Rgba b) { return {Kind::Linear, a, b, from, to, {}, 0}; }
    static Paint radial(Vec2 centre, float radius, Rgba inner, Rgba outer) { return {Kind::Radial, inner, outer, centre, {radius, 0}, {}, 0}; }
    static Paint function(std::function<Rgba(float, float)> f, float coarse = 4) { return {Kind::Function, {}, {}, {}, {}, std::move(f), coarse}; }
    Rgba at(float x, float y) const;
};

class Path {
public:
    Path& moveTo(float x, float y);
    Path& lineTo(float x, float y);
    Path& quadTo(float cx, float cy, float x, float y);
    Path& cubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    Path& close();

    Path& rect(float x, float y, float w, float h);
    Path& roundRect(float x, float y, float w, float h, float r);
    Path& ellipse(float cx, float cy, float rx, float ry);
    Path& circle(float cx, float cy, float r) { return ellipse(cx, cy, r, r); }
    Path& polygon(std::initializer_list<Vec2> points);
    // An outline `width` wide along a polyline with round joins and caps;
    // pieces are wound alike so the non-zero fill unites them.
    Path& stroke(const std::vector<Vec2>& points, float width, bool closed = false);
    // An arc of a circle as a polyline, angles in degrees (0 = +x, turning to +y).
    static std::vector<Vec2> arc(float cx, float cy, float r, float fromDeg, float toDeg, int steps = 24);

    const std::vector<std::vector<Vec2>>& contours() const { return contours_; }

private:
    std::vector<std::vector<Vec2>> contours_;
    Vec2 pen_{};
};

class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    int width() const { return w_; }
    int height() const { return h_; }

    // Coordinates of later drawing map to pixels as p * scale + offset.
    void setTransform(float scale, Vec2 offset) { scale_ = scale, offset_ = offset; }
    // Fits a design box of w x h units centred in the canvas, keeping aspect.
    void fitDesign(float w, float h, float margin = 0);

    void fill(const Path& path, const Paint& paint);
    void fill(const Path& path, Rgba c) { fill(path, Paint::solid(c)); }
    void clear(Rgba c);
    // Blends paint over every pixel (a whole-picture wash or vignette).
    void wash(const Paint& paint);
    // Film grain: darkens each pixel by up to `amount` at random.
    void grain(float amount);
    // Darkens towards the edges by up to `strength`, with grain: the last
    // touch of a painted scene.
    void vignette(float strength, float grain);

    Image toImage() const;

private:
    int w_, h_;
    float scale_ = 1;
    Vec2 offset_{};
    std::vector<float> px_;  // premultiplied RGBA
    std::vector<float> cover_;  // a row's coverage
    std::vector<float> run_;    // a row's runs of whole pixels, as steps up and down
};

}  // namespace fk::render
