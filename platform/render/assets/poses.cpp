// How the models move in the content's animator states: a few sine waves
// per state, looked up by part name so a model can gain parts freely.
#include <cmath>

#include "platform/render/assets/mesh.hpp"

namespace fk::render {

namespace {

constexpr float kTau = 6.28318530718f;

int partIndex(const MeshData& data, std::string_view name) {
    for (std::size_t i = 0; i < data.parts.size() && i < kMaxMeshParts; ++i)
        if (data.parts[i].name == name) return static_cast<int>(i);
    return -1;
}

void turn(Pose& pose, const MeshData& data, std::string_view part, float angle) {
    const int i = partIndex(data, part);
    if (i >= 0) pose.parts[static_cast<std::size_t>(i)].angle = angle;
}

float clamp01(float t) { return t < 0 ? 0 : t > 1 ? 1 : t; }
// Eases in and out over 0..1.
float smooth(float t) {
    t = clamp01(t);
    return t * t * (3 - 2 * t);
}

// The monster's gaits: `rate` strides a second, legs and arms swinging in
// turn; `lurch` degrees of a roll from side to side as its weight falls on
// each foot, the head dipping and the long arms swinging late behind.
void gait(Pose& pose, const MeshData& data, float seconds, float rate, float swing, float lean, float lurch) {
    const float step = seconds * rate * kTau;
    const float phase = std::sin(step);
    const float late = std::sin(step - 0.7f);
    turn(pose, data, "left leg", swing * phase);
    turn(pose, data, "right leg", -swing * phase);
    turn(pose, data, "left arm", -0.8f * swing * late);
    turn(pose, data, "right arm", 0.8f * swing * late);
    turn(pose, data, "head", 6 * std::sin(step * 2) + 0.4f * lurch * std::fabs(phase));
    // One turn about a tipped axis leans it forward and rolls it aside at once.
    const float roll = lurch * phase, pitch = lean + 0.3f * lurch * std::fabs(phase);
    const float amount = std::sqrt(roll * roll + pitch * pitch);
    pose.rootPivot = {0, 0, 0};
    pose.rootAxis = amount > 1e-4f ? Vec3{pitch / amount, 0, roll / amount} : Vec3{1, 0, 0};
    pose.root.angle = amount;
    pose.root.offset = {0, 0.03f * std::fabs(phase), 0};
}

}  // namespace

Pose poseAt(std::string_view mesh, const MeshData& data, std::string_view state, float seconds) {
    Pose pose;
    if (mesh == "monster" || mesh == "monster eyes" || mesh == "monster rags") {
        if (state == "Walk") gait(pose, data, seconds, 0.9f, 22, 8, 6);
        else if (state == "Run" || state == "Chase") gait(pose, data, seconds, 1.6f, 38, 18, 3);
        else if (state == "Attack") {
            // Both arms come up and forward, the head juts: a lunge at the
            // camera, the claws reaching in under the face, not past it.
            const float t = smooth(seconds / 0.35f);
            turn(pose, data, "left arm", -68 * t + 8 * std::sin(seconds * 18));
            turn(pose, data, "right arm", -76 * t - 8 * std::sin(seconds * 18));
            turn(pose, data, "head", -15 * t);
            pose.root.angle = 14 * t;
        } else if (state == "Roar") {
            const float t = smooth(seconds / 0.4f);
            turn(pose, data, "head", -30 * t + 3 * std::sin(seconds * 40));
            turn(pose, data, "left arm", -30 * t);
            turn(pose, data, "right arm", -30 * t);
            pose.root.angle = -6 * t;
        } else if (state == "Idle") {
            // Breathing, slow and ragged; the head never quite still.
            const float breath = std::sin(seconds * 1.3f) + 0.3f * std::sin(seconds * 3.1f);
            turn(pose, data, "head", 4 * breath);
            turn(pose, data, "left arm", 2 * breath);
            turn(pose, data, "right arm", -2 * breath);
            pose.root.angle = 3 + 1.5f * breath;
        } else if (state == "Look Around") {
            pose.rootAxis = {0, 1, 0};
            pose.root.angle = 35 * std::sin(seconds * 0.8f);
            turn(pose, data, "head", 8 * std::sin(seconds * 1.7f));
        }
    } else if (mesh == "chest") {
        // The lid swings up about its back edge and rests open.
        if (state == "open") turn(pose, data, "lid", -105 * smooth(seconds / 1.5f));
        else if (state == "opened") turn(pose, data, "lid", -105);  // as it rests, already open
    } else if (mesh == "hand") {
        // The thumb presses the switch and lets go.
        if (state == "switch") turn(pose, data, "thumb", -25 * std::sin(kTau * 0.5f * clamp01(seconds / 0.5f)));
    } else if (mesh == "boy") {
        if (state == "crying") {
            const float sob = std::sin(seconds * 7) * (0.6f + 0.4f * std::sin(seconds * 0.9f));
            turn(pose, data, "head", 4 * sob);
            turn(pose, data, "left arm", 3 * sob);
            turn(pose, data, "right arm", 3 * sob);
            pose.root.offset = {0, 0.006f * sob, 0};
        }
    } else if (mesh == "ghost") {
        // Drifts at the player, arms coming up, then hangs there swaying.
        const float bob = 0.05f * std::sin(seconds * 2.3f);
        if (state == "lunge") {
            const float t = smooth(seconds / 0.6f);
            pose.root.offset = {0, 0.1f + bob, 1.2f * t};
            turn(pose, data, "left arm", -35 * t);
            turn(pose, data, "right arm", -40 * t);
            turn(pose, data, "head", 10 * t);
        } else {
            pose.root.offset = {0, 0.1f + bob, 0};
        }
    } else if (mesh == "hammer" || mesh == "hammer handle") {
        // Lifted and brought down on the lock, twice a second.
        if (state == "strike") {
            pose.rootPivot = {-0.18f, 0, 0};
            pose.rootAxis = {0, 0, 1};
            const float beat = std::fmod(seconds * 2, 1.f);
            pose.root.angle = beat < 0.7f ? 50 * smooth(beat / 0.7f) : 50 * (1 - smooth((beat - 0.7f) / 0.3f));
        }
    } else if (mesh == "screwdriver" || mesh == "screwdriver shank") {
        if (state == "turn") {
            pose.rootAxis = {1, 0, 0};
            pose.root.angle = -std::fmod(seconds * 180, 360.f);
        }
    } else if (mesh == "drawer") {
        if (state == "daraz") pose.root.offset = {0, 0, 0.32f * smooth(seconds / 0.6f)};
    } else if (mesh == "wardrobe door") {
        if (state == "almarianim") {
            // Swung open, then drawn back to, not quite shut: the right door
            // stays ajar, a slit of the room to look out through.
            const float open = smooth(seconds / 0.9f), back = smooth((seconds - 1.3f) / 0.8f);
            turn(pose, data, "left door", -(100 * open - 96 * back));
            turn(pose, data, "right door", 100 * open - 72 * back);
        }
    }
    return pose;
}

}  // namespace fk::render
