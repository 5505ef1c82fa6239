#include "platform/render/frame_budget.hpp"

#include <algorithm>
#include <cmath>

namespace fk::render {

namespace {
constexpr int decideEvery = 12;       // frames between two looks at the time
constexpr double stallMillis = 250;   // longer: a stall, not the frame's cost...
constexpr int longToCount = 3;        // ...unless this many come one after another
constexpr double smoothing = 0.1;     // of each new frame in the average
constexpr double overBudget = 1.08;   // of the target: draw fewer pixels
constexpr double spareBudget = 0.75;  // of the target: room for more
constexpr double aimBelow = 0.95;     // a step down aims under the target
constexpr float stepUp = 0.05f, quantum = 0.025f;
constexpr int fastToStepUp = 4;       // decisions in a row with room, about 0.8 s
constexpr int fastToLevelUp = 16;     // at full scale, about 3 s
constexpr int starvedToLevelDown = 5; // at the lowest scale and still slow, about 1 s
}  // namespace

Quality qualityFromStored(int stored) {
    switch (stored) {
    case 1: return Quality::Low;
    case 2: return Quality::Medium;
    case 3: return Quality::High;
    default: return Quality::Auto;
    }
}

const char* qualityName(Quality quality) {
    switch (quality) {
    case Quality::Low: return "Low";
    case Quality::Medium: return "Medium";
    case Quality::High: return "High";
    case Quality::Auto: break;
    }
    return "Auto";
}

QualitySettings settingsFor(Quality level) {
    QualitySettings s;
    switch (level) {
    case Quality::Low:
        s.shadowSize = 512;
        s.softShadows = false;
        s.bulbsPerSurface = 2;
        s.patternOctaves = 2;
        s.particleShare = 0.5f;
        s.air = false;
        // At a phone's screen the sharp filter's five taps a pixel cost a
        // software GPU as much as the whole view drawn at half scale; one
        // firm tap, a little softer, costs a third.
        s.sharpUpscale = false;
        s.renderScale = 0.7f;
        break;
    case Quality::Medium:
        s.shadowSize = 512;
        s.bulbsPerSurface = 3;
        s.particleShare = 0.75f;
        s.renderScale = 0.85f;
        break;
    case Quality::High:
    case Quality::Auto: break;
    }
    return s;
}

FrameBudget::FrameBudget(Quality chosen, DeviceKind device) { choose(chosen, device); }

void FrameBudget::choose(Quality chosen, DeviceKind device) {
    chosen_ = chosen;
    const bool software = chosen == Quality::Auto && device == DeviceKind::SoftwareGpu;
    if (chosen != Quality::Auto) level_ = chosen;
    else if (software) level_ = Quality::Low;
    else level_ = device == DeviceKind::Phone ? Quality::Medium : Quality::High;
    scale_ = software ? minScale : 1;
    smoothed_ = 0;
    framesSeen_ = sinceDecision_ = fastDecisions_ = starvedDecisions_ = longInARow_ = 0;
}

QualitySettings FrameBudget::settings() const {
    QualitySettings s = settingsFor(level_);
    if (chosen_ == Quality::Auto) s.renderScale = scale_;
    return s;
}

void FrameBudget::frame(double millis) {
    if (chosen_ != Quality::Auto || !(millis > 0)) return;
    // One long frame is a stall (a load, a tab in the background); long
    // frames one after another are what this device pays for a frame (a
    // software GPU at a phone's canvas takes a second), and count.
    if (millis > stallMillis) {
        if (++longInARow_ < longToCount) return;
    } else {
        longInARow_ = 0;
    }
    smoothed_ = framesSeen_++ == 0 ? millis : smoothed_ + smoothing * (millis - smoothed_);
    if (++sinceDecision_ >= decideEvery) {
        sinceDecision_ = 0;
        decide();
    }
}

void FrameBudget::decide() {
    const double load = smoothed_ / targetMillis;
    if (load > overBudget) {
        fastDecisions_ = 0;
        if (scale_ > minScale) {
            // A frame that is slow for its pixels costs as their number, the
            // square of the scale: aim just under the target in one step.
            float next = scale_ * static_cast<float>(std::sqrt(aimBelow / load));
            next = std::floor(next / quantum) * quantum;
            scale_ = std::clamp(std::min(next, scale_ - quantum), minScale, maxScale);
            // Let the average forget the frames drawn at the old scale
            // before looking again.
            sinceDecision_ = -decideEvery;
            starvedDecisions_ = 0;
        } else if (++starvedDecisions_ >= starvedToLevelDown && level_ != Quality::Low) {
            level_ = level_ == Quality::High ? Quality::Medium : Quality::Low;
            starvedDecisions_ = 0;
            sinceDecision_ = -decideEvery;
        }
        return;
    }
    starvedDecisions_ = 0;
    if (load >= spareBudget) {
        fastDecisions_ = 0;
        return;
    }
    ++fastDecisions_;
    if (scale_ < maxScale && fastDecisions_ >= fastToStepUp) {
        scale_ = std::min(maxScale, scale_ + stepUp);
        fastDecisions_ = 0;
        sinceDecision_ = -decideEvery;
    } else if (scale_ >= maxScale && fastDecisions_ >= fastToLevelUp && level_ != Quality::High) {
        level_ = level_ == Quality::Low ? Quality::Medium : Quality::High;
        fastDecisions_ = 0;
        sinceDecision_ = -decideEvery;
    }
}

}  // namespace fk::render
