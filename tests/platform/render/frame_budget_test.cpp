// Auto's render scale and level, stepped against a model of a device whose
// frame costs a fixed part plus a part for every pixel drawn (the 3D view's
// pixels go as the square of the scale), with a seeded jitter: no real time.
#include <gtest/gtest.h>

#include <random>

#include "platform/render/frame_budget.hpp"

namespace fk::render {
namespace {

struct Device {
    double fixedMillis;   // the game, the interface
    double pixelMillis;   // the 3D view at full scale on High
    double jitter = 0.1;  // of a frame, up and down
};

// What the level saves of the pixels' cost: a rough model, enough to show
// that Auto steps down a level only when the scale alone cannot make it.
double levelShare(Quality level) {
    switch (level) {
    case Quality::Low: return 0.55;
    case Quality::Medium: return 0.8;
    default: return 1.0;
    }
}

struct Settled {
    float lowestScale = 1, highestScale = 0;
    int changesLate = 0;  // scale or level changes over the last ten seconds
    double lateMillis = 0;  // the mean modelled frame over them
};

Settled play(FrameBudget& budget, const Device& device, int frames, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> wobble(1 - device.jitter, 1 + device.jitter);
    Settled run;
    float lastScale = budget.scale();
    Quality lastLevel = budget.level();
    const int late = frames - 600;
    for (int i = 0; i < frames; ++i) {
        const float s = budget.scale();
        const double ms =
            (device.fixedMillis + device.pixelMillis * levelShare(budget.level()) * s * s) * wobble(random);
        budget.frame(ms);
        run.lowestScale = std::min(run.lowestScale, budget.scale());
        run.highestScale = std::max(run.highestScale, budget.scale());
        if (i >= late) {
            run.lateMillis += ms / 600;
            if (budget.scale() != lastScale || budget.level() != lastLevel) ++run.changesLate;
        }
        lastScale = budget.scale();
        lastLevel = budget.level();
    }
    return run;
}

TEST(FrameBudget, AutoSettlesWithinBoundsAndHoldsTheFrame) {
    struct Case {
        const char* device;
        Device model;
        DeviceKind kind;
        float lowest, highest;  // where the scale must settle
        Quality level;          // the level it must settle at
    };
    const Case cases[] = {
        // Time to spare: full scale, no change.
        {"fast desktop", {3, 6}, DeviceKind::Desktop, 1.0f, 1.0f, Quality::High},
        // Pixel-bound: the scale comes down until the frame fits.
        {"pixel-bound phone", {4, 30}, DeviceKind::Phone, 0.5f, 0.8f, Quality::Medium},
        {"pixel-bound desktop", {4, 24}, DeviceKind::Desktop, 0.6f, 0.9f, Quality::High},
        // Hopeless at the lowest scale: a level down, and the scale at its floor.
        {"slow phone", {8, 60}, DeviceKind::Phone, 0.5f, 0.5f, Quality::Low},
        // Every frame longer than a stall (a software GPU at a phone's
        // canvas): still the frame's cost, so the scale and the level come down.
        {"software phone", {60, 900}, DeviceKind::Phone, 0.5f, 0.5f, Quality::Low},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        FrameBudget budget(Quality::Auto, c.kind);
        const Settled run = play(budget, c.model, 60 * 40, 7);
        EXPECT_GE(run.lowestScale, FrameBudget::minScale);
        EXPECT_LE(run.highestScale, FrameBudget::maxScale);
        EXPECT_GE(budget.scale(), c.lowest);
        EXPECT_LE(budget.scale(), c.highest);
        EXPECT_EQ(budget.level(), c.level) << qualityName(budget.level());
        // Settled: no pumping once it has found its scale.
        EXPECT_LE(run.changesLate, 1);
        // And it holds 60 frames a second wherever the device can.
        if (c.level != Quality::Low) {
            EXPECT_LE(run.lateMillis, FrameBudget::targetMillis * 1.1) << run.lateMillis;
        }
    }
}

TEST(FrameBudget, ALoadThatComesAndGoesBringsTheScaleBackUp) {
    FrameBudget budget(Quality::Auto, DeviceKind::Desktop);
    play(budget, {4, 30}, 60 * 20, 3);
    ASSERT_LT(budget.scale(), 0.9f);
    // The heavy room is left behind: the scale climbs back, step by step.
    play(budget, {3, 6}, 60 * 20, 4);
    EXPECT_EQ(budget.scale(), 1.0f);
}

// On a software GPU Auto starts where such a GPU's frames would take it,
// Low at the lowest scale, so its first seconds build no programs again;
// where the frames allow it climbs, as from any start.
TEST(FrameBudget, OnASoftwareGpuAutoStartsLowAndClimbsWhereTheFramesAllow) {
    struct Case {
        Device model;
        float scale;
        Quality level;
    };
    for (const Case& c : {Case{{60, 900}, 0.5f, Quality::Low}, Case{{3, 6}, 1.0f, Quality::High}}) {
        FrameBudget budget(Quality::Auto, DeviceKind::SoftwareGpu);
        EXPECT_EQ(budget.level(), Quality::Low);
        EXPECT_EQ(budget.scale(), FrameBudget::minScale);
        const Settled run = play(budget, c.model, 60 * 60, 5);
        EXPECT_EQ(budget.scale(), c.scale);
        EXPECT_EQ(budget.level(), c.level) << qualityName(budget.level());
        EXPECT_LE(run.changesLate, 1);
    }
}

TEST(FrameBudget, StallsAndChosenLevelsDoNotMoveTheScale) {
    FrameBudget budget(Quality::Auto, DeviceKind::Desktop);
    for (int i = 0; i < 600; ++i) budget.frame(i % 60 == 0 ? 900.0 : 10.0);  // a load now and then
    EXPECT_EQ(budget.scale(), 1.0f);

    FrameBudget chosen(Quality::Low, DeviceKind::SoftwareGpu);
    for (int i = 0; i < 600; ++i) chosen.frame(80);
    EXPECT_EQ(chosen.level(), Quality::Low);
    EXPECT_EQ(chosen.scale(), 1.0f);
    EXPECT_EQ(chosen.settings().renderScale, settingsFor(Quality::Low).renderScale);
}

TEST(FrameBudget, StoredNumbersReadAsLevels) {
    EXPECT_EQ(qualityFromStored(0), Quality::Auto);
    EXPECT_EQ(qualityFromStored(1), Quality::Low);
    EXPECT_EQ(qualityFromStored(2), Quality::Medium);
    EXPECT_EQ(qualityFromStored(3), Quality::High);
    EXPECT_EQ(qualityFromStored(-4), Quality::Auto);
    EXPECT_EQ(qualityFromStored(99), Quality::Auto);
    // Every level keeps the beam's shadow and at least the nearest bulbs.
    for (Quality q : {Quality::Low, Quality::Medium, Quality::High}) {
        const QualitySettings s = settingsFor(q);
        EXPECT_GE(s.shadowSize, 512);
        EXPECT_GE(s.bulbsPerSurface, 2);
        EXPECT_GT(s.particleShare, 0);
        EXPECT_GE(s.renderScale, FrameBudget::minScale);
    }
}

}  // namespace
}  // namespace fk::render
