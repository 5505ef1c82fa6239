#pragma once
// Sound as a server: it keeps its own voices, one per audio source that is
// playing in the scene, and brings them up to date from the scene once a
// frame, after the frame ran. It reads the scene and never writes into it.
//
// The mix has priorities: while the monster is heard, the clips marked to
// duck (the chase music, the heart, the house's beds) sink under it, the
// nearer it is the deeper, so its side is heard over them. A clip with a
// fade-out dies away over it when its source stops (the chase's end); a
// scene that goes takes its sounds at once. The heart beats at a rate of
// its own, calm at the edge of the monster's sight and racing when it is a
// few metres off, each beat the same clip at the same pitch. The mix ends
// in a limiter that keeps its peaks under -1 dB of full scale, on a device
// as in memory: the sources are mixed by the library's loopback, the limiter
// takes what it renders, and a thread of the sound's own streams the result
// to the device through one stereo source, a few blocks ahead of what it
// plays. Headphones that the device reports are heard through the library's
// head model (asked of the loopback), speakers by plain panning. The page's
// library has no loopback: there the sources play on its device directly.
//
// A source is heard while it plays and its object is live; game sounds pause
// while the time scale is 0, sources marked ignorePause play on. Clips
// marked spatial sound from their object, falling off with distance and
// panned by the listener, the main camera; the others sound inside the head.
//
// Captions: a sound that starts shows its caption (in the current language,
// with the side it comes from for spatial sounds), three at most, the newest
// replacing the oldest; each fades out after a while.
//
// The player's choices come from the stored preferences under the keys the
// front end names: captions on or off, the volume in per cent, mute.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/sound_bank.hpp"
#include "platform/engine/math.hpp"

namespace fk {
class Engine;
}

namespace fk::audio {

// One caption as the screen shows it: plain data for whatever draws it.
struct CaptionLine {
    std::string_view text;
    float alpha = 1;
};

class AudioSystem {
public:
    enum class Output {
        Device,    // the system's default sound device
        Loopback,  // rendered to memory on request (tests, measurements)
        None,      // silent; captions still follow the sounds
    };
    struct Options {
        Output output = Output::Device;
        int loopbackRate = 44100;
        std::string deviceName;            // a device of the system by name; empty: the default
        std::filesystem::path soundsFile;  // content/sounds.json; empty: the engine's content folder
        // The stored settings (their keys are the game's; absent means on, 100, not muted).
        std::string captionsKey, volumeKey, mutedKey;
    };

    AudioSystem(Engine& engine, Options options);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Whether sound reaches a device (or the loopback); false plays silently.
    bool hasOutput() const { return device_ != nullptr; }
    const SoundBank& bank() const { return bank_; }

    // Follows the scene: call once after each engine frame.
    void update();

    // The captions to draw, oldest first; valid until the next update.
    std::span<const CaptionLine> captions() const { return {lines_.data(), lineCount_}; }
    // The captions of the sounds that started in the last update, in the
    // order they started (also those that gave way at once to newer ones):
    // what a listener following every frame heard begin.
    std::span<const std::string_view> startedCaptions() const { return started_; }

    // Loopback only: mixes the next frames into `interleaved` (left, right
    // pairs of floats). False without a loopback device.
    bool render(std::span<float> interleaved);
    int outputRate() const { return rate_; }

    // Memory the synthesized clips hold in the sound library. A clip is made
    // when the first scene that names it comes, all of that scene's at once.
    std::size_t clipBytes() const { return clipBytes_; }

    // Spare time between frames: makes the first clip of the bank that no
    // scene has asked for yet and that, at the pace the clips made so far
    // took, should take less than `spareMillis` (before a second of sound
    // was made, there is no pace to go by: none).
    // True when one was made. A front end whose frames wait on the GPU calls
    // it with the wait, so a house's clips are made in the menus' idle time
    // and not with the house's load.
    bool makeOneAhead(double spareMillis);
    // Whether every clip of the bank is made.
    bool allMade() const;

    // Voices in use (sources being heard or paused).
    int voiceCount() const;

private:
    struct Voice {
        uint64_t component = 0;  // 0: free
        unsigned source = 0;     // the library's source; 0 without output
        int clip = -1;
        int playCount = -1;
        bool seen = false;
        bool paused = false;
        float pitch = 1;
        float volume = 1;     // the source's own
        float heard = 0;      // a monster's level at the listener, by its distance
        float fading = 0;     // seconds left of dying away once its source stopped
        float beatClock = 0;  // seconds since the heart's last beat
        int loaded = -1;      // the clip whose samples its source holds
    };
    // A peak limiter with a short look-ahead, over interleaved stereo.
    struct Limiter {
        static constexpr int ahead = 64;  // frames: under 1.5 ms at 44.1 kHz
        std::array<float, 2 * ahead> delay{};
        std::array<float, ahead> peaks{};  // of each frame in the delay
        float windowPeak = 0;
        int at = 0;
        float gain = 1, attack = 0.07f, release = 0.0002f, ceiling = 0.79f;  // -2 dB of full scale
        void setRate(int rate);
        void process(std::span<float> interleaved);
    };
    struct Caption {
        const std::string* text = nullptr;  // one of captionTexts_
        uint64_t component = 0;
        int clip = -1;
        float age = 0, life = 0;
    };
    static constexpr int maxVoices = 64;
    static constexpr int maxCaptions = 3;
    static constexpr int sides = 5;  // none, left, right, ahead, behind

    struct DeviceFeed;  // the device that plays the limited mix, and the thread that feeds it

    void openOutput();
    bool openDeviceFeed();
    void feedDevice();
    void closeOutput();
    // The loopback's next frames, through the limiter.
    void mix(std::span<float> interleaved);
    // Makes the clips the scene's sources name that are not made yet.
    void prepareScene();
    // Makes these clips (none made yet) and hands them to the library.
    void makeClips(const std::vector<std::size_t>& which);
    void followListener();
    Voice* voiceOf(uint64_t component);
    Voice* freeVoice(int clip);  // one that last played the clip if there is one
    void start(Voice& voice, float offset, bool loop);
    void release(Voice& voice);
    int clipIndex(const std::string& name);
    int sideOf(Vec3 position) const;
    void showCaption(uint64_t component, int clip, int side);
    void moveCaption(uint64_t component, int side);
    void ageCaptions(float dt);
    void refreshLanguage();
    bool captionsOn() const;
    float masterGain() const;
    float heartRate() const;  // beats a minute
    void duck(float dt);
    void beat(Voice& voice, float dt);

    Engine& engine_;
    Options options_;
    SoundBank bank_;
    void* device_ = nullptr;   // ALCdevice
    void* context_ = nullptr;  // ALCcontext
    void* renderSamples_ = nullptr;  // the loopback's render function
    std::vector<unsigned> buffers_;  // by clip
    std::vector<bool> made_;         // by clip
    const void* preparedScene_ = nullptr;
    std::string preparedName_;
    std::vector<float> clipLengths_;
    std::size_t clipBytes_ = 0;
    double madeMillis_ = 0, madeSeconds_ = 0;  // the time making clips took, and the seconds of sound made
    std::array<Voice, maxVoices> voices_{};
    std::array<Caption, maxCaptions> captionSlots_{};
    std::array<CaptionLine, maxCaptions> lines_{};
    std::size_t lineCount_ = 0;
    std::vector<std::string_view> started_;  // this update's, pointing into captionTexts_
    std::vector<std::string> captionTexts_;  // [clip * sides + side], current language
    std::string language_ = "\x01";          // none read yet
    std::vector<std::string> unknownClips_;  // reported once each
    Vec3 listenerPosition_{};
    Vec3 listenerForward_{0, 0, 1};
    Vec3 listenerRight_{1, 0, 0};
    float duckDb_ = 0;     // how far the ducking clips sink now
    float heartBpm_ = 0;   // the heart's rate now; 0 until it first beats
    const void* heardScene_ = nullptr;
    std::string heardSceneName_;
    int rate_ = 44100;  // of the mix
    Limiter limiter_;   // touched by whoever mixes: the caller of render(), or the device's feed
    std::atomic<bool> clearLimiter_{false};
    std::unique_ptr<DeviceFeed> feed_;
    uint32_t varyState_ = 0x2545f491u;  // the sound's own random numbers; the game's stay untouched
};

}  // namespace fk::audio
