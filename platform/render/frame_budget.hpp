#pragma once
// What a frame may cost: the quality levels and the render scale that
// follows the measured frame time. Plain arithmetic, no GL: the renderer
// asks it what to draw, the front ends feed it the frames they measured.
//
//   fk::render::FrameBudget budget(fk::render::Quality::Auto, fk::render::DeviceKind::Phone);
//   each frame: budget.frame(measuredMillis);
//   draw at budget.scale() with budget.settings()
#include <cstdint>

namespace fk::render {

// The player's choice, stored as these numbers; Auto chooses by the device
// and the measured frame.
enum class Quality : int { Auto = 0, Low = 1, Medium = 2, High = 3 };

// A stored number as a quality; anything unknown is Auto.
Quality qualityFromStored(int stored);
const char* qualityName(Quality quality);

// What a level changes. Every level keeps the beam, its shadow, the key's
// glint and the monster: the cost goes, never what the player must read.
struct QualitySettings {
    int shadowSize = 1024;        // the beam's shadow map, texels a side
    bool softShadows = true;      // the map's edge filtered over its texels
    int bulbsPerSurface = 4;      // the bulbs a surface works out, nearest first
    int patternOctaves = 4;       // the material patterns' layers of noise
    float particleShare = 1;      // of each system's sparkles, and of the dust in the beam
    bool air = true;              // dust in the beam, moonlight through the windows, mist on the floor
    bool sharpUpscale = true;     // a scaled view brought up sharp (Catmull-Rom); off, one firm bilinear tap a pixel
    float renderScale = 1;        // of the screen, for a level chosen by hand
};
QualitySettings settingsFor(Quality level);  // Auto reads as High

// What draws the frames, as far as Auto's start goes. Auto starts at High
// at full scale on a desktop's GPU and a level lower on a phone's; on a
// software GPU (the browser's or the driver's fallback, every pixel on the
// CPU) at Low and the lowest scale, where its frames would take it within
// seconds anyway, and each change of level there costs seconds of programs
// built again. From its start it climbs as far as the frames allow.
enum class DeviceKind { Desktop, Phone, SoftwareGpu };

class FrameBudget {
public:
    static constexpr double targetMillis = 1000.0 / 60.0;
    static constexpr float minScale = 0.5f, maxScale = 1.0f;

    explicit FrameBudget(Quality chosen = Quality::Auto, DeviceKind device = DeviceKind::Desktop);

    void choose(Quality chosen, DeviceKind device);
    Quality chosen() const { return chosen_; }
    // The level drawn: the chosen one, or Auto's current pick.
    Quality level() const { return level_; }
    QualitySettings settings() const;
    // The share of the screen's width and height the 3D view is drawn at.
    float scale() const { return scale_; }

    // One frame's measured time (the GPU's, or the interval between frames).
    // Only Auto adapts; a stall (a tab in the background, a load) is ignored,
    // frames as long one after another are not.
    void frame(double millis);
    // The smoothed frame time the decisions read.
    double smoothedMillis() const { return smoothed_; }

private:
    void decide();

    Quality chosen_ = Quality::Auto;
    Quality level_ = Quality::High;
    float scale_ = 1;
    double smoothed_ = 0;
    int framesSeen_ = 0;
    int sinceDecision_ = 0;
    int fastDecisions_ = 0;     // decisions in a row with time to spare
    int starvedDecisions_ = 0;  // decisions in a row at the lowest scale and still slow
    int longInARow_ = 0;        // frames in a row longer than a stall
};

}  // namespace fk::render
