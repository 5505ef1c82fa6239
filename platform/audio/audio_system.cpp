#include "platform/audio/audio_system.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#if !defined(__EMSCRIPTEN__)
#include <thread>

#include <fcntl.h>
#include <unistd.h>
#endif

#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#endif

#include "platform/engine/components.hpp"
#include "platform/kits/enemy.hpp"
#include "platform/engine/engine.hpp"
#include "platform/services/localization.hpp"

namespace fk::audio {
namespace {

// The scene's coordinates turn left-handed (x right, y up, z ahead); the
// sound library's are right-handed, so z flips on the way in.
void alVector(ALenum param, Vec3 v, unsigned source) { alSource3f(source, param, v.x, v.y, -v.z); }

constexpr float captionFade = 1.0f;          // seconds of fading out
constexpr float nearestHeart = 3.0f;         // the heart races with a monster this near
constexpr float calmHeart = 70, racingHeart = 150;  // beats a minute
constexpr float heartChange = 40;            // beats a minute a heart can change by in a second
constexpr float referenceDistance = 1.5f;    // a source is heard at its volume this near
constexpr float monsterReference = 3.0f;     // the monster is a big thing: heard so from farther
constexpr float deepestDuck = 24;            // dB the ducking clips sink with the monster close
constexpr float duckOnset = -30;             // dB: a monster heard this faintly ducks nothing yet
constexpr float duckDown = 60, duckUp = 12;  // dB a second: quick under it, slow back
constexpr const char* sideNames[] = {"", "left", "right", "ahead", "behind"};

#if !defined(__EMSCRIPTEN__)
// Standard error sent nowhere for a while: the sound library's backends (the
// system's ALSA library above all) write their own complaints about a missing
// device straight to it, nine lines at each start; our one line says it.
class QuietStandardError {
public:
    QuietStandardError() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && nowhere >= 0) dup2(nowhere, STDERR_FILENO);
        if (nowhere >= 0) close(nowhere);
    }
    ~QuietStandardError() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_ = -1;
};
#endif

#ifdef ALC_SOFT_loopback
using LoopbackOpen = ALCdevice*(ALC_APIENTRY*)(const ALCchar*);
using LoopbackRender = void(ALC_APIENTRY*)(ALCdevice*, ALCvoid*, ALCsizei);
#endif
#if !defined(__EMSCRIPTEN__)
using ThreadContext = ALCboolean(ALC_APIENTRY*)(ALCcontext*);
using ResetDevice = ALCboolean(ALC_APIENTRY*)(ALCdevice*, const ALCint*);
#endif

}  // namespace

// The system's device, playing what the loopback renders through our
// limiter: one stereo source whose channels go straight to the speakers, a
// few short buffers queued on it, and a thread that renders the next block
// into each buffer the device has played and queues it again. The device's
// context is that thread's alone; the game's thread keeps the loopback's
// and changes the sources while the thread mixes them, as the library's own
// mixing thread does on a device.
struct AudioSystem::DeviceFeed {
#if !defined(__EMSCRIPTEN__)
    static constexpr int blocks = 4;  // two of the device's periods queued: some 45 ms
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ThreadContext setThreadContext = nullptr;
    bool headphones = false;
    int rate = 44100, blockFrames = 512;
    std::atomic<bool> stop{false};
    std::thread thread;
#endif
};

AudioSystem::AudioSystem(Engine& engine, Options options) : engine_(engine), options_(std::move(options)) {
    const auto file = options_.soundsFile.empty() ? engine_.options().contentDir / "sounds.json" : options_.soundsFile;
    std::vector<std::string> errors;
    bank_.read(file, errors);
    for (const auto& error : errors) engine_.reportError(error);
    clipLengths_.reserve(bank_.clips().size());
    for (const auto& clip : bank_.clips()) clipLengths_.push_back(static_cast<float>(clip.recipe.length));
    openOutput();
    buffers_.assign(bank_.clips().size(), 0);
    made_.assign(bank_.clips().size(), false);
    started_.reserve(maxVoices);
    refreshLanguage();
}

AudioSystem::~AudioSystem() { closeOutput(); }

// The sources play on the loopback for the tests; on a device they play on
// the loopback too and the device plays what it renders (see DeviceFeed),
// except where the library has no loopback (the page): there they play on
// the device itself, under the library's own limiter.
void AudioSystem::openOutput() {
    if (options_.output == Output::None) return;
#if !defined(__EMSCRIPTEN__)
    // The library's own complaint about a missing device would double our
    // one line; a player's own setting of its log level stays.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
#endif
    rate_ = options_.loopbackRate;
    bool loopback = false, hrtf = false;  // hrtf: the head model, asked of the loopback for headphones
#ifdef ALC_SOFT_loopback
    auto openLoopback = reinterpret_cast<LoopbackOpen>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    renderSamples_ = reinterpret_cast<void*>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    loopback = openLoopback && renderSamples_;
#endif
#if defined(__EMSCRIPTEN__)
    if (options_.output == Output::Device) loopback = false;
#else
    if (options_.output == Output::Device && loopback) {
        if (!openDeviceFeed()) {
            engine_.log().tell("sound: no sound device, the game plays silently");
            return;
        }
        hrtf = feed_->headphones;
        rate_ = feed_->rate;
    }
#endif
    if (!loopback) renderSamples_ = nullptr;
    ALCdevice* device = nullptr;
#ifdef ALC_SOFT_loopback
    if (loopback) device = openLoopback(nullptr);
#endif
    if (!loopback && options_.output == Output::Device) {
#if !defined(__EMSCRIPTEN__)
        QuietStandardError quiet;
#endif
        device = alcOpenDevice(options_.deviceName.empty() ? nullptr : options_.deviceName.c_str());
    }
    if (!device) {
        closeOutput();
        engine_.log().tell("sound: no sound device, the game plays silently");
        return;
    }
    std::vector<ALCint> attributes;
#ifdef ALC_SOFT_loopback
    if (loopback)
        attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, rate_};
#endif
#ifdef ALC_HRTF_SOFT
    // Plain panning for the measurements and for speakers, the head model for
    // headphones: asked of the loopback for the device's, chosen by a device
    // mixed directly when it says it is headphones.
    attributes.insert(attributes.end(), {ALC_HRTF_SOFT, !loopback ? ALC_DONT_CARE_SOFT : hrtf ? ALC_TRUE : ALC_FALSE});
#endif
#ifdef ALC_OUTPUT_LIMITER_SOFT
    // The loopback has our own limiter after it; a device mixed directly (the
    // page) gets the library's.
    attributes.insert(attributes.end(), {ALC_OUTPUT_LIMITER_SOFT, loopback ? ALC_FALSE : ALC_TRUE});
#endif
    attributes.push_back(0);
    ALCcontext* context = alcCreateContext(device, attributes.data());
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        closeOutput();
        engine_.log().tell("sound: no sound device, the game plays silently");
        return;
    }
    device_ = device;
    context_ = context;
    limiter_.setRate(rate_);
#ifdef ALC_HRTF_STATUS_SOFT
    ALCint heardByHead = ALC_FALSE;
    alcGetIntegerv(device, ALC_HRTF_SOFT, 1, &heardByHead);
    if (heardByHead == ALC_TRUE) engine_.log().write("sound: headphones: heard through a head model");
#endif
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    for (Voice& voice : voices_) {
        alGenSources(1, &voice.source);
        if (alGetError() != AL_NO_ERROR) voice.source = 0;  // fewer voices than asked for
    }
#if !defined(__EMSCRIPTEN__)
    if (feed_) feed_->thread = std::thread([this] { feedDevice(); });
#endif
}

#if !defined(__EMSCRIPTEN__)
bool AudioSystem::openDeviceFeed() {
    auto setThreadContext = reinterpret_cast<ThreadContext>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
    if (!setThreadContext || !alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context")) return false;
    ALCdevice* device = nullptr;
    {
        QuietStandardError quiet;
        device = alcOpenDevice(options_.deviceName.empty() ? nullptr : options_.deviceName.c_str());
    }
    if (!device) return false;
    // Asked whether it is headphones, the device says so by choosing its
    // head model; the model then goes to the loopback, and the device plays
    // our two channels as they are, without a limiter of its own.
    std::vector<ALCint> attributes;
#ifdef ALC_HRTF_SOFT
    attributes.insert(attributes.end(), {ALC_HRTF_SOFT, ALC_DONT_CARE_SOFT});
#endif
#ifdef ALC_OUTPUT_LIMITER_SOFT
    attributes.insert(attributes.end(), {ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
#endif
    attributes.push_back(0);
    ALCcontext* context = alcCreateContext(device, attributes.data());
    if (!context) {
        alcCloseDevice(device);
        return false;
    }
    feed_ = std::make_unique<DeviceFeed>();
    feed_->device = device;
    feed_->context = context;
    feed_->setThreadContext = setThreadContext;
#ifdef ALC_HRTF_SOFT
    ALCint hrtf = ALC_FALSE;
    alcGetIntegerv(device, ALC_HRTF_SOFT, 1, &hrtf);
    feed_->headphones = hrtf == ALC_TRUE;
    auto reset = reinterpret_cast<ResetDevice>(alcGetProcAddress(device, "alcResetDeviceSOFT"));
    if (feed_->headphones && reset) {
        attributes[1] = ALC_FALSE;
        reset(device, attributes.data());
    }
#endif
    ALCint rate = 0, refresh = 0;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);
    alcGetIntegerv(device, ALC_REFRESH, 1, &refresh);
    if (rate > 0) feed_->rate = rate;
    // Blocks of half the device's period: a period it mixes always finds
    // queued, and the latency stays at about two.
    const int period = refresh > 0 ? feed_->rate / refresh : 1024;
    feed_->blockFrames = std::clamp(period / 2, 64, 4096);
    return true;
}

void AudioSystem::feedDevice() {
    DeviceFeed& feed = *feed_;
    feed.setThreadContext(feed.context);
    ALuint source = 0;
    std::array<ALuint, DeviceFeed::blocks> buffers{};
    alGenSources(1, &source);
    alGenBuffers(DeviceFeed::blocks, buffers.data());
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0);
    alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    std::vector<float> block(static_cast<std::size_t>(feed.blockFrames) * 2);  // made once, before the playing
    const auto bytes = static_cast<ALsizei>(block.size() * sizeof(float));
    auto fill = [&](ALuint buffer) {
        mix(block);
        alBufferData(buffer, AL_FORMAT_STEREO_FLOAT32, block.data(), bytes, feed.rate);
    };
    for (ALuint buffer : buffers) fill(buffer);
    alSourceQueueBuffers(source, DeviceFeed::blocks, buffers.data());
    alSourcePlay(source);
    // A look twice a block for the buffers the device has played.
    const auto nap = std::chrono::microseconds(500000LL * feed.blockFrames / feed.rate);
    while (!feed.stop.load(std::memory_order_relaxed)) {
        ALint played = 0, state = AL_PLAYING;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &played);
        for (; played > 0; --played) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source, 1, &buffer);
            fill(buffer);
            alSourceQueueBuffers(source, 1, &buffer);
        }
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) alSourcePlay(source);  // it ran dry (the thread was held up): on again
        std::this_thread::sleep_for(nap);
    }
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(1, &source);
    alDeleteBuffers(DeviceFeed::blocks, buffers.data());
    feed.setThreadContext(nullptr);
}
#endif

void AudioSystem::closeOutput() {
#if !defined(__EMSCRIPTEN__)
    if (feed_) {  // the feed first: it mixes the loopback
        feed_->stop = true;
        if (feed_->thread.joinable()) feed_->thread.join();
        alcDestroyContext(feed_->context);
        alcCloseDevice(feed_->device);
        feed_.reset();
    }
#endif
    if (!device_) return;
    for (Voice& voice : voices_)
        if (voice.source) {
            alSourceStop(voice.source);
            alDeleteSources(1, &voice.source);
        }
    if (!buffers_.empty()) alDeleteBuffers(static_cast<ALsizei>(buffers_.size()), buffers_.data());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    alcCloseDevice(static_cast<ALCdevice*>(device_));
    device_ = context_ = nullptr;
}

// Every clip is made once, when a scene that names it comes first, and
// handed to the library; the samples are not kept on this side. So the
// game starts with the opening's few clips, and a house's come with its load
// rather than in the middle of a chase.
void AudioSystem::prepareScene() {
    if (!engine_.hasScene()) return;
    const void* scene = &engine_.scene();
    if (scene == preparedScene_ && engine_.activeSceneName() == preparedName_) return;
    preparedScene_ = scene;
    preparedName_ = engine_.activeSceneName();
    std::vector<std::size_t> wanted;
    engine_.scene().forEach<AudioSource>([&](AudioSource& source, Component&) {
        const int clip = bank_.indexOf(source.clip);
        if (clip >= 0 && !made_[static_cast<std::size_t>(clip)] &&
            std::find(wanted.begin(), wanted.end(), static_cast<std::size_t>(clip)) == wanted.end())
            wanted.push_back(static_cast<std::size_t>(clip));
    });
    if (!wanted.empty()) makeClips(wanted);
}

void AudioSystem::makeClips(const std::vector<std::size_t>& which) {
    const auto began = std::chrono::steady_clock::now();
    const auto clips = bank_.synthesizeSome(which);
    double seconds = 0;
    for (std::size_t i : which) {
        const std::vector<int16_t>& samples = clips[i];
        made_[i] = true;
        clipBytes_ += samples.size() * sizeof(int16_t);
        seconds += clipLengths_[i];
        if (!device_) continue;
        alGenBuffers(1, &buffers_[i]);
        alBufferData(buffers_[i], AL_FORMAT_MONO16, samples.data(), static_cast<ALsizei>(samples.size() * 2),
                     sampleRate);
    }
    // The pace: all the time making clips took over all the seconds made.
    madeMillis_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    madeSeconds_ += seconds;
}

bool AudioSystem::makeOneAhead(double spareMillis) {
    if (!(madeSeconds_ >= 1)) return false;  // no pace to go by yet
    const double millisPerSecond = madeMillis_ / madeSeconds_;
    for (std::size_t i = 0; i < made_.size(); ++i) {
        if (made_[i] || clipLengths_[i] * millisPerSecond > spareMillis) continue;  // a long one waits for more room
        if (device_) alcMakeContextCurrent(static_cast<ALCcontext*>(context_));
        makeClips({i});
        return true;
    }
    return false;
}

bool AudioSystem::allMade() const { return std::find(made_.begin(), made_.end(), false) == made_.end(); }

int AudioSystem::voiceCount() const {
    int n = 0;
    for (const Voice& v : voices_) n += v.component != 0 || v.fading > 0;
    return n;
}

// Captions are off only when a key is configured, the player has stored it and the stored value is
// 0.
bool AudioSystem::captionsOn() const {
    return options_.captionsKey.empty() || !engine_.prefs().hasKey(options_.captionsKey) ||
           engine_.prefs().getInt(options_.captionsKey) != 0;
}

// Mute wins over volume, and an absent volume means full. A stored 35 gives 0.35, and 150 is
// clamped to 100 and gives 1.
float AudioSystem::masterGain() const {
    const PreferenceStore& prefs = engine_.prefs();
    if (!options_.mutedKey.empty() && prefs.getInt(options_.mutedKey) != 0) return 0;
    if (options_.volumeKey.empty() || !prefs.hasKey(options_.volumeKey)) return 1;
    return static_cast<float>(std::clamp(prefs.getInt(options_.volumeKey), 0, 100)) / 100.0f;
}

// The heart is calm while the nearest monster is as far as it sees, and
// races when it stands a few metres off.
float AudioSystem::heartRate() const {
    float nearest = 1e9f, sight = 8;
    if (engine_.hasScene())
        engine_.scene().forEachEnabled<Enemy>([&](Enemy& enemy) {
            const float d = distance(enemy.gameObject().position(), listenerPosition_);
            if (d < nearest) {
                nearest = d;
                sight = std::max(enemy.sightDistance, nearestHeart + 5);
            }
        });
    const float closeness = std::clamp((sight - nearest) / (sight - nearestHeart), 0.0f, 1.0f);
    return calmHeart + (racingHeart - calmHeart) * closeness;
}

// One beat of the heart each 60/rate seconds: its clip played from its start
// again, so the rate changes and the pitch stays.
void AudioSystem::beat(Voice& voice, float dt) {
    const float target = heartRate();
    heartBpm_ = heartBpm_ <= 0 ? target : heartBpm_ + std::clamp(target - heartBpm_, -heartChange * dt, heartChange * dt);
    voice.beatClock += dt;
    const float interval = 60 / heartBpm_;
    if (voice.beatClock < interval) return;
    voice.beatClock = std::fmod(voice.beatClock - interval, interval);
    if (!voice.source) return;
    alSourcePlay(voice.source);  // a playing source starts again from its beginning
    alSourcef(voice.source, AL_SEC_OFFSET, voice.beatClock);
}

// The monster's level at the listener ducks the clips marked to duck: from
// nothing while it is faint to the deepest with it close by.
void AudioSystem::duck(float dt) {
    float loudest = 0;
    for (const Voice& v : voices_)
        if (v.component && !v.paused) loudest = std::max(loudest, v.heard);
    const float heardDb = loudest > 0 ? 20 * std::log10(loudest) : -200;
    const float target = -std::clamp(heardDb - duckOnset, 0.0f, deepestDuck);
    duckDb_ += std::clamp(target - duckDb_, -duckDown * dt, duckUp * dt);
}

// Without a main camera the last pose stays. The pose is kept even without a device, since caption
// sides and the heart rate are worked out from it.
void AudioSystem::followListener() {
    if (const Camera* camera = engine_.mainCamera()) {
        const GameObject& eye = camera->gameObject();
        listenerPosition_ = eye.position();
        listenerForward_ = eye.forward();
        listenerRight_ = eye.right();
    }
    if (!device_) return;
    // In the scene's left-handed axes forward cross right points up: (0,0,1) and (1,0,0) give
    // (0,1,0). The z of each vector is flipped afterwards, as for the sources.
    const Vec3 up = cross(listenerForward_, listenerRight_);
    const float orientation[6] = {listenerForward_.x, listenerForward_.y, -listenerForward_.z, up.x, up.y, -up.z};
    alListener3f(AL_POSITION, listenerPosition_.x, listenerPosition_.y, -listenerPosition_.z);
    alListenerfv(AL_ORIENTATION, orientation);
    alListenerf(AL_GAIN, masterGain());
}

// Splits the offset into its parts along the listener's right and forward and lets the larger
// decide. A sound 3 to the right and 2 ahead is 2, right. A tie counts as ahead or behind, and a
// sound at the listener's own position as ahead.
int AudioSystem::sideOf(Vec3 position) const {
    const Vec3 to = position - listenerPosition_;
    const float across = dot(to, listenerRight_), along = dot(to, listenerForward_);
    if (std::fabs(across) > std::fabs(along)) return across < 0 ? 1 : 2;
    return along >= 0 ? 3 : 4;
}

// Must not be asked for component 0, which marks a free voice and would match one.
AudioSystem::Voice* AudioSystem::voiceOf(uint64_t component) {
    for (Voice& v : voices_)
        if (v.component == component) return &v;
    return nullptr;
}

// A voice that last played the same clip keeps its samples on its source:
// handing them to the source again would cost the library an allocation.
AudioSystem::Voice* AudioSystem::freeVoice(int clip) {
    for (Voice& v : voices_)
        if (v.component == 0 && v.fading <= 0 && v.loaded == clip) return &v;
    for (Voice& v : voices_)
        if (v.component == 0 && v.fading <= 0) return &v;
    return nullptr;
}

int AudioSystem::clipIndex(const std::string& name) {
    const int index = bank_.indexOf(name);
    // A playing source with an unknown clip never gets a voice and comes back here every frame;
    // the list of reported names keeps that to one log line per name.
    if (index < 0 && std::find(unknownClips_.begin(), unknownClips_.end(), name) == unknownClips_.end()) {
        unknownClips_.push_back(name);
        engine_.log().write("sound: no clip \"" + name + "\" in sounds.json; its source stays silent");
    }
    return index;
}

void AudioSystem::start(Voice& voice, float offset, bool loop) {
    const ClipInfo& clip = bank_.clips()[static_cast<std::size_t>(voice.clip)];
    voice.pitch = 1;
    voice.beatClock = 0;
    voice.fading = 0;
    if (clip.vary) {
        varyState_ ^= varyState_ << 13;
        varyState_ ^= varyState_ >> 17;
        varyState_ ^= varyState_ << 5;
        voice.pitch = 0.93f + 0.14f * static_cast<float>(varyState_ >> 8) / 16777216.0f;
    }
    if (!voice.source) return;
    const unsigned s = voice.source;
    // Rewound, not stopped: a stopped source counts its samples as played, and
    // the browser's library cannot then seek into them.
    alSourceRewind(s);
    if (voice.loaded != voice.clip) {
        alSourcei(s, AL_BUFFER, static_cast<ALint>(buffers_[static_cast<std::size_t>(voice.clip)]));
        voice.loaded = voice.clip;
    }
    // The heart loops by beats of its own (see beat()).
    alSourcei(s, AL_LOOPING, loop && !clip.quickens ? AL_TRUE : AL_FALSE);
    alSourcei(s, AL_SOURCE_RELATIVE, clip.spatial ? AL_FALSE : AL_TRUE);
    if (!clip.spatial) alSource3f(s, AL_POSITION, 0, 0, 0);
    alSourcef(s, AL_REFERENCE_DISTANCE, clip.group == "monster" ? monsterReference : referenceDistance);
    alSourcef(s, AL_MAX_DISTANCE, 40.0f);
    alSourcef(s, AL_ROLLOFF_FACTOR, 1.0f);
    alSourcef(s, AL_PITCH, voice.pitch);
    const float length = clipLengths_[static_cast<std::size_t>(voice.clip)];
    if (clip.quickens) offset = 0;  // the heart starts on a beat
    alSourcef(s, AL_SEC_OFFSET, loop ? std::fmod(offset, length) : std::min(offset, length));
    alSourcePlay(s);
}

void AudioSystem::release(Voice& voice) {
    if (voice.source) alSourceStop(voice.source);
    voice.component = 0;
    voice.clip = -1;
    voice.playCount = -1;
    voice.paused = false;
    voice.heard = 0;
    voice.fading = 0;
}

void AudioSystem::update() {
    if (device_) alcMakeContextCurrent(static_cast<ALCcontext*>(context_));
    prepareScene();
    followListener();
    refreshLanguage();
    started_.clear();
    for (Voice& v : voices_) v.seen = false;
    const bool frozen = engine_.timeScale() <= 0;
    const float dt = engine_.unscaledDeltaTime();
    // A scene that went takes its sounds at once, fading or not.
    const void* scene = engine_.hasScene() ? &engine_.scene() : nullptr;
    const bool sceneWent = scene != heardScene_ || (scene && engine_.activeSceneName() != heardSceneName_);
    if (sceneWent) {
        heardScene_ = scene;
        if (scene) heardSceneName_ = engine_.activeSceneName();
        for (Voice& v : voices_)
            if (v.fading > 0) release(v);
        clearLimiter_ = true;  // nor do its last 1.5 ms linger in the limiter
    }

    if (engine_.hasScene())
        engine_.scene().forEach<AudioSource>([&](AudioSource& source, Component& component) {
            if (!source.isPlaying()) return;
            Voice* voice = voiceOf(component.id());
            const bool fresh = !voice || voice->playCount != source.playCount();
            if (!voice) {
                const int clip = clipIndex(source.clip);
                if (clip < 0 || !(voice = freeVoice(clip))) return;
                if (!made_[static_cast<std::size_t>(clip)]) {  // a clip named after the scene came: made now
                    preparedScene_ = nullptr;
                    prepareScene();
                }
                voice->component = component.id();
                voice->clip = clip;
            }
            voice->seen = true;
            const ClipInfo& clip = bank_.clips()[static_cast<std::size_t>(voice->clip)];
            const Vec3 where = source.gameObject().position();
            const int side = clip.spatial ? sideOf(where) : 0;
            if (fresh) {
                voice->playCount = source.playCount();
                start(*voice, source.playTime(), source.loop);
                showCaption(component.id(), voice->clip, side);
            } else {
                moveCaption(component.id(), side);
            }
            const bool pause = frozen && !source.ignorePause;
            if (!voice->source) return;
            const unsigned s = voice->source;
            if (pause != voice->paused) {
                if (pause) alSourcePause(s);
                else {
                    ALint state = 0;
                    alGetSourcei(s, AL_SOURCE_STATE, &state);
                    if (state == AL_PAUSED) alSourcePlay(s);
                }
                voice->paused = pause;
            }
            voice->volume = std::max(0.0f, source.volume);
            if (clip.spatial) alVector(AL_POSITION, where, s);
            if (clip.group == "monster") {
                const float d = clip.spatial ? distance(where, listenerPosition_) : 0;
                voice->heard = voice->volume * monsterReference / std::clamp(d, monsterReference, 40.0f);
            }
            if (clip.quickens && !pause) beat(*voice, dt);
        });

    // Sources that stopped, were switched off or left with their scene: a
    // clip with a fade-out dies away, the others stop.
    for (Voice& v : voices_) {
        if (v.component && !v.seen) {
            const ClipInfo& clip = bank_.clips()[static_cast<std::size_t>(v.clip)];
            if (clip.fadeOut > 0 && !sceneWent && v.source) {
                v.component = 0;
                v.playCount = -1;
                v.heard = 0;
                v.fading = static_cast<float>(clip.fadeOut);
            } else {
                release(v);
            }
        }
        if (v.fading > 0) {
            if (frozen != v.paused && v.source) {
                if (frozen) alSourcePause(v.source);
                else alSourcePlay(v.source);
                v.paused = frozen;
            }
            if (!frozen) v.fading -= dt;
            if (v.fading <= 0) release(v);
        }
    }
    duck(frozen ? 0 : dt);
    const float ducked = std::pow(10.0f, duckDb_ / 20);
    for (Voice& v : voices_) {
        if (!v.source || (!v.component && v.fading <= 0)) continue;
        const ClipInfo& clip = bank_.clips()[static_cast<std::size_t>(v.clip)];
        float gain = v.volume * (clip.ducks ? ducked : 1.0f);
        if (v.fading > 0) {  // an equal-power fall, a little faster at its end
            const float u = v.fading / static_cast<float>(clip.fadeOut);
            gain *= u * u;
        }
        alSourcef(v.source, AL_GAIN, gain);
    }
    ageCaptions(dt);
}

bool AudioSystem::render(std::span<float> interleaved) {
    if (!device_ || options_.output != Output::Loopback || !renderSamples_) return false;
    alcMakeContextCurrent(static_cast<ALCcontext*>(context_));
    mix(interleaved);
    return true;
}

void AudioSystem::mix(std::span<float> interleaved) {
#ifdef ALC_SOFT_loopback
    reinterpret_cast<LoopbackRender>(renderSamples_)(static_cast<ALCdevice*>(device_), interleaved.data(),
                                                     static_cast<ALCsizei>(interleaved.size() / 2));
#endif
    if (clearLimiter_.exchange(false)) {
        limiter_.delay.fill(0);
        limiter_.peaks.fill(0);
        limiter_.windowPeak = 0;
    }
    limiter_.process(interleaved);
}

void AudioSystem::Limiter::setRate(int rate) {
    // The gain comes down within the look-ahead and goes back up over about 150 ms.
    attack = 1 - std::pow(0.01f, 1.0f / ahead);
    release = 1 - std::exp(-1.0f / (0.15f * static_cast<float>(rate)));
}

// Each frame goes out `ahead` frames late, at a gain that has already come
// down for the loudest peak among the frames coming after it.
void AudioSystem::Limiter::process(std::span<float> interleaved) {
    for (std::size_t i = 0; i + 1 < interleaved.size(); i += 2) {
        const float inL = interleaved[i], inR = interleaved[i + 1];
        const std::size_t k = static_cast<std::size_t>(at);
        const float outL = delay[2 * k], outR = delay[2 * k + 1], leaving = peaks[k];
        const float coming = std::max(std::fabs(inL), std::fabs(inR));
        delay[2 * k] = inL;
        delay[2 * k + 1] = inR;
        peaks[k] = coming;
        at = (at + 1) % ahead;
        // The loudest frame in the delay: looked for again only when it leaves.
        if (coming >= windowPeak) windowPeak = coming;
        else if (leaving >= windowPeak) windowPeak = *std::max_element(peaks.begin(), peaks.end());
        const float target = windowPeak > ceiling ? ceiling / windowPeak : 1.0f;
        gain += (target - gain) * (target < gain ? attack : release);
        interleaved[i] = std::clamp(outL * gain, -ceiling, ceiling);
        interleaved[i + 1] = std::clamp(outR * gain, -ceiling, ceiling);
    }
}

// ---- captions -------------------------------------------------------------------

// The texts of every caption for every side, made again when the language
// changes, so a frame only points at them.
void AudioSystem::refreshLanguage() {
    const std::string& code = engine_.localization().currentCode();
    // The initial language value is no real code, so the first call builds the table.
    if (code == language_) return;
    language_ = code;
    // Five texts per clip in a row: clip 2 from the right, side 2, sits at 2 * 5 + 2 = 12. Side 0
    // uses the words for ahead. Refilling the table replaces the strings the caption slots point
    // at, which is why those are cleared below.
    captionTexts_.assign(bank_.clips().size() * sides, std::string());
    for (std::size_t c = 0; c < bank_.clips().size(); ++c)
        for (int side = 0; side < sides; ++side)
            captionTexts_[c * sides + static_cast<std::size_t>(side)] =
                bank_.caption(bank_.clips()[c], code, side == 0 ? "ahead" : sideNames[side]);
    // The old language's texts are gone; a caption shows again with its sound.
    for (Caption& caption : captionSlots_) caption.text = nullptr;
}

void AudioSystem::showCaption(uint64_t component, int clip, int side) {
    if (!captionsOn()) return;
    const std::string* text = &captionTexts_[static_cast<std::size_t>(clip) * sides + static_cast<std::size_t>(side)];
    if (text->empty()) return;
    // Shown for the clip's length, at least two seconds and at most four, then fading.
    const float life = std::clamp(clipLengths_[static_cast<std::size_t>(clip)], 2.0f, 4.0f);
    Caption* slot = nullptr;
    for (Caption& c : captionSlots_)
        if (c.text && c.clip == clip) slot = &c;  // the same sound again: its caption starts over
    if (!slot)
        for (Caption& c : captionSlots_)
            if (!c.text) {
                slot = &c;
                break;
            }
    if (!slot)  // three already: the oldest gives way
        slot = &*std::max_element(captionSlots_.begin(), captionSlots_.end(),
                                  [](const Caption& a, const Caption& b) { return a.age < b.age; });
    *slot = Caption{text, component, clip, 0, life};
    started_.push_back(*text);
}

// Keeps the side right as the source or the listener moves; only the text changes, so the
// caption's age and fade run on.
void AudioSystem::moveCaption(uint64_t component, int side) {
    for (Caption& c : captionSlots_)
        if (c.text && c.component == component)
            c.text = &captionTexts_[static_cast<std::size_t>(c.clip) * sides + static_cast<std::size_t>(side)];
}

// Rebuilds the lines to draw from the slots. Turning captions off empties every slot at once,
// without a fade.
void AudioSystem::ageCaptions(float dt) {
    const bool on = captionsOn();
    lineCount_ = 0;
    // Oldest first, so the newest sits at the bottom.
    std::array<Caption*, maxCaptions> order{};
    std::size_t n = 0;
    for (Caption& c : captionSlots_) {
        if (!c.text) continue;
        c.age += dt;
        // A caption with a life of 2 is solid until 2 s, at 0.75 alpha at 2.25 s and gone at 3 s.
        if (!on || c.age >= c.life + captionFade) {
            c.text = nullptr;
            continue;
        }
        order[n++] = &c;
    }
    for (std::size_t i = 1; i < n; ++i)  // three at most: an insertion sort
        for (std::size_t j = i; j > 0 && order[j - 1]->age < order[j]->age; --j) std::swap(order[j - 1], order[j]);
    for (std::size_t i = 0; i < n; ++i) {
        const Caption& c = *order[i];
        const float alpha = c.age <= c.life ? 1.0f : 1.0f - (c.age - c.life) / captionFade;
        // The line only views the string in the caption table, so it must not be used after a
        // later update.
        lines_[lineCount_++] = CaptionLine{*c.text, std::clamp(alpha, 0.0f, 1.0f)};
    }
}

}  // namespace fk::audio
