#include "platform/audio/synth.hpp"

#include "platform/audio/loudness.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <span>
#include <thread>
#include <unordered_map>

// Every instrument works on floats at sampleRate and writes into a buffer
// with room after the clip's end for the tails of late sounds. A loop folds
// that tail back onto its start and cross-fades its continuous beds, so the
// last sample leads into the first as if the sound went on.

namespace fk::audio {
namespace {

constexpr float twoPi = 6.28318530718f;
constexpr float sr = static_cast<float>(sampleRate);

// ---- building blocks -----------------------------------------------------------

class Rng {
public:
    explicit Rng(uint32_t seed) : state_(seed * 2654435761u + 0x9e3779b9u) {
        if (state_ == 0) state_ = 1;
    }
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    float uniform() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }  // [0, 1)
    float noise() { return uniform() * 2 - 1; }                                          // [-1, 1)
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
    int below(int n) { return static_cast<int>(uniform() * static_cast<float>(n)); }

private:
    uint32_t state_;
};

// A sine by table, for oscillators whose frequency moves.
struct SineTable {
    static constexpr int size = 4096;
    std::array<float, size + 1> v{};
    SineTable() {
        for (int i = 0; i <= size; ++i) v[i] = static_cast<float>(std::sin(2.0 * M_PI * i / size));
    }
};
const SineTable& sineTable() {
    static const SineTable table;
    return table;
}
// phase in turns
inline float sine(float phase) {
    const SineTable& t = sineTable();
    phase -= std::floor(phase);
    const float x = phase * SineTable::size;
    const int i = static_cast<int>(x);
    const float f = x - static_cast<float>(i);
    return t.v[i] + (t.v[i + 1] - t.v[i]) * f;
}

struct OnePole {  // low-pass; high-pass is the input minus it
    float a = 0, y = 0;
    void cutoff(float hz) { a = 1 - std::exp(-twoPi * hz / sr); }
    float low(float x) { return y += a * (x - y); }
    float high(float x) { return x - low(x); }
};

// A band-pass of constant peak gain (a textbook biquad).
struct BandPass {
    float b0 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    void set(float hz, float q) {
        hz = std::clamp(hz, 20.0f, sr * 0.45f);
        const float w = twoPi * hz / sr, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2 * std::cos(w) / a0;
        a2 = (1 - alpha) / a0;
    }
    float operator()(float x) {
        const float y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// A slowly wandering value in [-1, 1]: smoothed random steps.
struct Drift {
    float value = 0, target = 0, rate;
    int left = 0, hold;
    Drift(float seconds) : rate(1.0f / (seconds * sr)), hold(static_cast<int>(seconds * sr)) {}
    float operator()(Rng& rng) {
        if (--left <= 0) {
            target = rng.noise();
            left = hold;
        }
        value += (target - value) * rate * 4;
        return value;
    }
};

// A clip under construction: `n` samples and room for tails after them.
struct Clip {
    int n;
    bool loop;
    std::vector<float> s;
    Clip(double seconds, bool looping, double tail = 4)
        : n(static_cast<int>(std::lround(seconds * sampleRate))), loop(looping),
          s(static_cast<std::size_t>(n + static_cast<int>(tail * sampleRate)), 0.0f) {}
    int size() const { return static_cast<int>(s.size()); }
    void add(int i, float v) {
        if (i >= 0 && i < size()) s[static_cast<std::size_t>(i)] += v;
    }
};

int at(double seconds) { return static_cast<int>(seconds * sampleRate); }

// A struck resonance: a decaying sine from a recurrence (no sine per sample).
// It rings for four of its decay times (-35 dB), the last one fading to nothing.
void ring(Clip& c, int start, float hz, float amp, float decaySeconds, float phase = 0) {
    if (hz <= 0 || hz >= sr * 0.48f || start < 0) return;
    const float w = twoPi * hz / sr;
    const float r = std::exp(-1.0f / (decaySeconds * sr));
    const float k = 2 * r * std::cos(w), rr = r * r;
    float y1 = amp * std::sin(phase), y2 = amp * std::sin(phase - w) / r;
    const int full = static_cast<int>(decaySeconds * sr * 3), fade = static_cast<int>(decaySeconds * sr);
    const int len = std::min(c.size() - start, full + fade);
    float* out = c.s.data() + start;
    for (int i = 0; i < len; ++i) {
        const float y = k * y1 - rr * y2;
        y2 = y1;
        y1 = y;
        out[i] += i < full ? y : y * static_cast<float>(full + fade - i) / static_cast<float>(fade);
    }
}

// A burst of filtered noise with a fast attack and an exponential decay.
void burst(Clip& c, Rng& rng, int start, float seconds, float amp, float hz, float q, float attack = 0.002f) {
    BandPass bp;
    bp.set(hz, q);
    const int len = static_cast<int>(seconds * sr * 6);
    const float decay = std::exp(-1.0f / (seconds * sr));
    const int attackLen = std::max(1, static_cast<int>(attack * sr));
    float env = amp;
    for (int i = 0; i < len && start + i < c.size(); ++i) {
        const float a = i < attackLen ? static_cast<float>(i) / attackLen : 1.0f;
        c.add(start + i, bp(rng.noise()) * env * a);
        if (i >= attackLen) env *= decay;
    }
}

// A low thump: a sine whose pitch falls, as a body hits boards or a heart beats.
void thump(Clip& c, int start, float hz, float amp, float seconds, float drop = 0.5f) {
    float phase = 0, env = amp, bend = drop;
    const float envStep = std::exp(-1.0f / (seconds * sr)), bendStep = envStep * envStep;
    const int attack = static_cast<int>(0.004f * sr);
    const int len = std::min(static_cast<int>(seconds * sr * 5), c.size() - start);
    for (int i = 0; i < len; ++i) {
        phase += hz * (1 - drop + bend) / sr;
        bend *= bendStep;
        const float rise = i < attack ? static_cast<float>(i) / static_cast<float>(attack) : 1.0f;
        c.add(start + i, sine(phase) * env * rise);
        env *= envStep;
    }
}

// Stick-slip friction: a train of pulses whose rate follows `hz(t)`, rung
// through wood: the creak of a hinge, a board, a screw.
void creak(Clip& c, Rng& rng, int start, float seconds, float amp, const std::function<float(float)>& hz,
           std::initializer_list<float> bodies, float q = 6) {
    std::vector<BandPass> res;
    for (float b : bodies) {
        res.emplace_back();
        res.back().set(b, q);
    }
    float phase = 0;
    const int len = static_cast<int>(seconds * sr);
    for (int i = 0; i < len && start + i < c.size(); ++i) {
        const float t = static_cast<float>(i) / sr, u = t / seconds;
        phase += hz(u) * (1 + 0.08f * rng.noise()) / sr;
        float x = 0;
        if (phase >= 1) {
            phase -= 1;
            x = 1 + 0.5f * rng.noise();
        }
        x += 0.02f * rng.noise();
        float y = 0;
        for (auto& r : res) y += r(x);
        const float env = std::sin(static_cast<float>(M_PI) * std::min(1.0f, u)) * (0.7f + 0.3f * sine(u * 3.7f));
        c.add(start + i, y * amp * env);
    }
}

// A small room's reverb: four damped combs into two all-passes.
class Reverb {
public:
    explicit Reverb(float size = 1, float damp = 0.4f, float feedback = 0.82f) : damp_(damp), feedback_(feedback) {
        const int combs[4] = {557, 593, 641, 677}, passes[2] = {225, 341};
        for (int i = 0; i < 4; ++i) comb_[i].assign(static_cast<std::size_t>(combs[i] * size), 0.0f);
        for (int i = 0; i < 2; ++i) pass_[i].assign(static_cast<std::size_t>(passes[i]), 0.0f);
    }
    float operator()(float x) {
        float out = 0;
        for (int i = 0; i < 4; ++i) {
            auto& line = comb_[i];
            float& y = line[ci_[i]];
            filt_[i] = y * (1 - damp_) + filt_[i] * damp_;
            out += y;
            y = x * 0.25f + filt_[i] * feedback_;
            if (++ci_[i] >= line.size()) ci_[i] = 0;
        }
        for (int i = 0; i < 2; ++i) {
            auto& line = pass_[i];
            const float b = line[pi_[i]];
            line[pi_[i]] = out + b * 0.5f;
            out = b - out * 0.5f;
            if (++pi_[i] >= line.size()) pi_[i] = 0;
        }
        return out;
    }

private:
    std::array<std::vector<float>, 4> comb_;
    std::array<std::vector<float>, 2> pass_;
    std::array<std::size_t, 4> ci_{};
    std::array<std::size_t, 2> pi_{};
    std::array<float, 4> filt_{};
    float damp_, feedback_;
};

// Wet signal added over the dry one. For a loop the reverb first hears the
// clip's last two seconds, so the tail of its end rings on into its start
// (two seconds take the room's echo below -60 dB).
void reverb(Clip& c, float wet, float size = 1, float damp = 0.4f, float feedback = 0.82f) {
    Reverb rv(size, damp, feedback);
    const int len = c.loop ? c.n : c.size();
    if (c.loop)
        for (int i = std::max(0, c.n - at(2)); i < c.n; ++i) rv(c.s[static_cast<std::size_t>(i)]);
    std::vector<float> out(static_cast<std::size_t>(len));
    for (int i = 0; i < len; ++i) out[static_cast<std::size_t>(i)] = rv(c.s[static_cast<std::size_t>(i)]);
    for (int i = 0; i < len; ++i) c.s[static_cast<std::size_t>(i)] += wet * out[static_cast<std::size_t>(i)];
}

// Folds the tail after the end onto the start, so sounds that ring past the
// end of a loop ring on at its beginning.
void fold(Clip& c) {
    for (int i = c.n; i < c.size(); ++i) c.s[static_cast<std::size_t>(i % c.n)] += c.s[static_cast<std::size_t>(i)];
}

// Renders a continuous bed (wind, rain, a drone) over the whole clip; for a
// loop it renders `fade` seconds more and cross-fades them into the start.
void bed(Clip& c, float fade, const std::function<float(int)>& sample) {
    const int xf = c.loop ? std::min(c.n / 2, static_cast<int>(fade * sr)) : 0;
    std::vector<float> extra(static_cast<std::size_t>(xf));
    for (int i = 0; i < c.n + xf; ++i) {
        const float v = sample(i);
        if (i < c.n) c.s[static_cast<std::size_t>(i)] += v;
        else extra[static_cast<std::size_t>(i - c.n)] = v;
    }
    // Equal power: the two ends are unrelated noise, so their powers add.
    for (int i = 0; i < xf; ++i) {
        const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(xf);
        float& head = c.s[static_cast<std::size_t>(i)];
        head = head * std::sqrt(t) + extra[static_cast<std::size_t>(i)] * std::sqrt(1 - t);
    }
}

float midi(float note) { return 440.0f * std::exp2((note - 69) / 12); }

// A soft, dark string pad: detuned saws under a low-pass, swelling in and out.
void padNote(Clip& c, Rng& rng, int start, float seconds, float hz, float amp, float bright = 900) {
    float ph[3] = {rng.uniform(), rng.uniform(), rng.uniform()};
    const float det[3] = {1.0f, 1.0035f, 0.9968f};
    OnePole lp1, lp2;
    lp1.cutoff(bright);
    lp2.cutoff(bright);
    const float attack = std::min(seconds * 0.4f, 1.5f), release = std::min(seconds * 0.5f, 2.0f);
    const int len = std::min(static_cast<int>((seconds + release) * sr), c.size() - start);
    const float step[3] = {hz * det[0] / sr, hz * det[1] / sr, hz * det[2] / sr};
    float* out = c.s.data() + start;
    // The swell moves slowly: its level is worked out once every 32 samples.
    for (int block = 0; block < len; block += 32) {
        const float t = static_cast<float>(block) / sr;
        float env = std::min(1.0f, t / attack);
        if (t > seconds) env *= std::max(0.0f, 1 - (t - seconds) / release);
        const float level = amp * env;
        const int end = std::min(len, block + 32);
        for (int i = block; i < end; ++i) {
            float x = -3;
            for (int k = 0; k < 3; ++k) {
                ph[k] += step[k];
                if (ph[k] >= 1) ph[k] -= 1;
                x += ph[k] * 2;
            }
            out[i] += lp2.low(lp1.low(x)) * level;
        }
    }
}

// A music-box or piano-like note: a few partials, each dying at its own pace.
void bellNote(Clip& c, int start, float hz, float amp, float decay, bool glassy = false) {
    ring(c, start, hz, amp, decay);
    ring(c, start, hz * 2.0f, amp * 0.35f, decay * 0.5f, 0.3f);
    ring(c, start, hz * (glassy ? 2.76f : 3.0f), amp * 0.18f, decay * 0.3f, 0.7f);
    if (glassy) ring(c, start, hz * 5.4f, amp * 0.08f, decay * 0.15f, 1.1f);
}

// ---- the instruments ----------------------------------------------------------

void wind(Clip& c, Rng& rng, const Recipe& r) {
    BandPass howl1, howl2, hiss;
    OnePole rumble;
    rumble.cutoff(120);
    hiss.set(2500, 0.7f);
    Drift gust(2.7f), tone1(4.1f), tone2(3.3f), air(0.9f);
    bed(c, 3, [&](int i) {
        const float g = 0.55f + 0.45f * gust(rng);
        if ((i & 31) == 0) {
            howl1.set(r.pitch * (420 + 180 * tone1(rng)), 9);
            howl2.set(r.pitch * (760 + 260 * tone2(rng)), 12);
        }
        const float n = rng.noise();
        const float a = 0.6f + 0.4f * air(rng);
        return g * (1.4f * howl1(n) + 0.9f * howl2(n) * a) + g * g * 0.25f * hiss(n) + 0.5f * rumble.low(n) * (0.6f + g);
    });
}

void rain(Clip& c, Rng& rng, const Recipe&) {
    OnePole hp, lp, roof;
    hp.cutoff(900);
    lp.cutoff(6000);
    roof.cutoff(200);
    Drift swell(3.0f);
    bed(c, 2, [&](int) {
        const float n = rng.noise();
        return (0.35f * lp.low(hp.high(n)) + 0.4f * roof.low(n)) * (0.8f + 0.2f * swell(rng));
    });
    // Drops on the slates: short ticks at random, the loudest few near.
    const int drops = static_cast<int>(c.n / sr * 140);
    for (int d = 0; d < drops; ++d) {
        const int start = rng.below(c.n);
        const float near = rng.uniform();
        ring(c, start, rng.range(1800, 5200), 0.06f + 0.25f * near * near * near, rng.range(0.004f, 0.012f));
    }
    // Now and then water drips from the gutter.
    for (int t = at(rng.range(0.5f, 2.0f)); t < c.n; t += at(rng.range(1.2f, 3.5f))) {
        const float hz = rng.range(700, 1100);
        float phase = 0;
        for (int i = 0; i < at(0.06); ++i) {
            const float u = static_cast<float>(i) / sr;
            phase += hz * (1 + 6 * u) / sr;
            c.add(t + i, 0.25f * sine(phase) * std::exp(-u / 0.015f));
        }
    }
    if (c.loop) fold(c);
}

void creakingHouse(Clip& c, Rng& rng, const Recipe&) {
    // A low drone of the house itself, and the draught through it.
    OnePole lp, lp2;
    lp.cutoff(90);
    lp2.cutoff(90);
    Drift breath(5.0f);
    bed(c, 3, [&](int) { return 0.25f * lp2.low(lp.low(rng.noise())) * (0.7f + 0.3f * breath(rng)); });
    // Timbers settling: creaks of different lengths and pitches.
    for (double t = rng.range(0.3f, 1.2f); t < c.n / sr - 0.5; t += rng.range(1.6f, 4.2f)) {
        const float f0 = rng.range(25, 70), f1 = f0 * rng.range(0.6f, 1.8f);
        const float len = rng.range(0.35f, 1.4f);
        creak(c, rng, at(t), len, rng.range(1.5f, 3.0f), [=](float u) { return f0 + (f1 - f0) * u; },
              {rng.range(280, 420), rng.range(700, 1000), rng.range(1500, 2100)}, rng.range(4, 9));
        if (rng.uniform() < 0.3f) {  // a beam knocks as it settles
            thump(c, at(t + len), rng.range(60, 90), 0.2f, 0.1f);
            burst(c, rng, at(t + len), 0.015f, 0.5f, rng.range(600, 900), 1.5f, 0.001f);
        }
    }
    if (c.loop) fold(c);
    reverb(c, 0.5f, 1.3f);
}

// Lub-dub, heard from inside: two thumps and a rest. The sound plays it
// once a beat, however fast the heart goes, so a beat is over in 0.4 s. A
// thump's fundamental alone would vanish on a phone: each is driven hard
// (its overtones are the body a small speaker plays), with the knock of the
// chest over it and the valves' click at its start.
void heartbeat(Clip& c, Rng& rng, const Recipe&) {
    const float lub[2] = {0.02f, 0.21f}, strength[2] = {1.0f, 0.7f};
    for (int k = 0; k < 2; ++k) {
        Clip beat(0.4, false, 0);
        thump(beat, 0, 56 + 8 * k, 1.0f, 0.05f, 0.4f);
        for (float& v : beat.s) v = std::tanh(3.5f * v) * 0.6f;
        ring(beat, at(0.002), 190 + 40 * k, 0.40f, 0.035f);
        ring(beat, at(0.002), 410 + 60 * k, 0.30f, 0.025f, 0.5f);
        burst(beat, rng, 0, 0.006f, 0.45f, 1300 + 500 * k, 1.4f, 0.0005f);
        OnePole drift;  // the driven thump leans to one side; the rest between beats stays at zero
        drift.cutoff(20);
        for (float& v : beat.s) v = drift.high(v);
        const int start = at(lub[k]);
        for (int i = 0; i < beat.size(); ++i) c.add(start + i, beat.s[static_cast<std::size_t>(i)] * strength[k]);
    }
    if (c.loop) fold(c);
}

// The chase: a relentless low pulse in D minor with war drums, a shivering
// string cluster over it, and a shriek of brass rising at the end of each
// eight bars. The second phrase climbs where the first grinds, and its cry
// goes higher; each cry crests before its phrase ends and falls away over
// the next one's downbeat.
void chasePhrase(Clip& c, Rng& rng, int variant) {
    const double beat = 0.5;  // 120 beats a minute
    const int beats = static_cast<int>(c.n / sr / beat);
    const float lines[2][4] = {{38, 38, 41, 39}, {41, 43, 44, 39}};  // D D F E flat; F G A flat E flat
    const float* bass = lines[variant % 2];
    for (int b = 0; b < beats; ++b) {
        const double t = b * beat;
        const int bar = b / 4;
        const float root = bass[bar % 4];
        // The ostinato: eighth notes of a growling bass.
        for (int e = 0; e < 2; ++e) {
            const float hz = midi(root + ((e == 1 && b % 4 == 3) ? 12 : 0));
            const int start = at(t + e * beat / 2);
            float ph = 0, env = 0.32f;
            const float decay = std::exp(-1.0f / (0.12f * sr));
            OnePole lp;
            lp.cutoff(420);
            for (int i = 0; i < at(0.24); ++i) {
                ph += hz / sr;
                if (ph >= 1) ph -= 1;
                c.add(start + i, lp.low(ph * 2 - 1) * env);
                env *= decay;
            }
        }
        // Drums: a deep hit on one and three, a rattle on the off-beats; in the
        // second phrase the hits stumble forward, one and the and of two.
        const bool hit = variant % 2 ? b % 4 == 0 || b % 4 == 3 : b % 2 == 0;
        const double hitAt = variant % 2 && b % 4 == 3 ? t - beat / 2 : t;
        if (hit) {
            thump(c, at(hitAt), variant % 2 ? 64.0f : 58.0f, 0.9f, 0.16f, 0.6f);
            burst(c, rng, at(hitAt), 0.03f, 0.35f, 180, 1.2f);
        } else {
            burst(c, rng, at(t + beat / 2), 0.02f, 0.18f, 2400, 2.0f);
        }
        if (b % 8 == 7) for (int k = 0; k < 3; ++k) thump(c, at(t + k * beat / 3), 70, 0.55f, 0.08f);
    }
    // Strings: a cluster a half step apart, trembling, one chord per bar.
    for (int bar = 0; bar * 4 * beat < c.n / sr; ++bar) {
        const float root = bass[bar % 4] + 24;
        for (float interval : {0.0f, 1.0f, variant % 2 ? 8.0f : 7.0f}) {
            const float hz = midi(root + interval);
            const int start = at(bar * 4 * beat);
            float ph = rng.uniform();
            OnePole lp;
            lp.cutoff(1800);
            float step = hz / sr, level = 0;
            for (int i = 0; i < at(4 * beat); ++i) {
                if ((i & 15) == 0) {  // the vibrato and the tremble move slowly: once every 16 samples
                    const float u = static_cast<float>(i) / sr;
                    step = hz * (1 + 0.004f * sine(u * 5.5f)) / sr;
                    const float env = std::min(1.0f, u / 0.3f) * std::min(1.0f, (static_cast<float>(4 * beat) - u) / 0.2f);
                    level = 0.07f * (0.6f + 0.4f * sine(u * 12)) * std::max(0.0f, env);
                }
                ph += step;
                if (ph >= 1) ph -= 1;
                c.add(start + i, lp.low(ph * 2 - 1) * level);
            }
        }
    }
    // The cry: it rises over three beats, holds, and dies away across the
    // next phrase's first beat rather than stop at the bar line.
    const double cryStart = (beats - 5) * beat, cryLength = 6 * beat;
    const float top = variant % 2 ? 15.0f : 12.0f;
    float ph = 0;
    for (int i = 0; i < at(cryLength); ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(at(cryLength));
        const float rise = std::min(1.0f, u / 0.5f);
        const float hz = midi(62 + top * rise * rise - 2 * std::max(0.0f, u - 0.6f));
        ph += hz / sr;
        const float env = u < 0.5f ? rise * rise : std::exp(-(u - 0.5f) * 9);
        c.add(at(cryStart) + i, (sine(ph) + 0.4f * sine(ph * 2.01f) + 0.2f * sine(ph * 3.03f)) * 0.14f * env);
    }
    reverb(c, 0.35f);
}

// Phrases of sixteen seconds, the first and the second in turn; each one's
// tail (the cry falling, the room) rings on into the next, and the last
// one's into the start.
void chaseMusic(Clip& c, Rng& rng, const Recipe&) {
    const double phrase = 16;
    const int times = std::max(1, static_cast<int>(std::lround(c.n / sr / phrase)));
    const int length = c.n / times;
    std::array<Clip, 2> phrases = {Clip(static_cast<double>(length) / sr, false, 3), Clip(static_cast<double>(length) / sr, false, 3)};
    // The longest clip of all: on the desktop its second phrase is made on a
    // core of its own, from a generator of its own, while the first is made here.
    Rng second(rng.next());
#if defined(__EMSCRIPTEN__)
    chasePhrase(phrases[0], rng, 0);
    if (times > 1) chasePhrase(phrases[1], second, 1);
#else
    std::thread helper;
    if (times > 1) helper = std::thread([&] { chasePhrase(phrases[1], second, 1); });
    chasePhrase(phrases[0], rng, 0);
    if (helper.joinable()) helper.join();
#endif
    for (int k = 0; k < times; ++k) {
        const Clip& one = phrases[static_cast<std::size_t>(k % 2)];
        for (int i = 0; i < one.size(); ++i) c.add(k * length + i, one.s[static_cast<std::size_t>(i)]);
    }
    if (c.loop) fold(c);
}

// A throat too big for a man: a rough buzz through open vowels.
void growl(Clip& c, Rng& rng, const Recipe& r) {
    BandPass f1, f2, f3;
    f1.set(320 * r.pitch, 3);
    f2.set(780 * r.pitch, 4);
    f3.set(2100 * r.pitch, 5);
    Drift pitch(0.25f), loud(0.6f);
    float ph = 0;
    bed(c, 0.5f, [&](int i) {
        const float t = static_cast<float>(i) / sr;
        const float hz = r.pitch * (62 + 14 * pitch(rng));
        ph += hz / sr;
        ph -= std::floor(ph);
        // vocal fry: the pulses come unevenly
        const float buzz = (ph < 0.12f ? 1.0f : 0.0f) * (0.7f + 0.6f * rng.uniform()) + 0.25f * rng.noise();
        const float rough = 0.55f + 0.45f * sine(t * 23 + 0.3f * loud.value);
        const float env = 0.55f + 0.45f * loud(rng);
        return (1.2f * f1(buzz) + 0.9f * f2(buzz) + 0.35f * f3(buzz)) * rough * env;
    });
}

// A human scream: a gasp that rises, a wavering held cry that cracks
// upwards once, then falls away as the breath runs out.
void scream(Clip& c, Rng& rng, const Recipe& r) {
    BandPass f1, f2, f3;
    f1.set(850, 5);
    f2.set(1350, 6);
    f3.set(2900, 7);
    Drift wobble(0.08f);
    float ph = 0, ph2 = 0.3f;
    const float len = static_cast<float>(c.n) / sr;
    for (int i = 0; i < c.n; ++i) {
        const float t = static_cast<float>(i) / sr, u = t / len;
        float contour = u < 0.1f ? 0.6f + 5.5f * u : u < 0.7f ? 1.15f - 0.15f * (u - 0.1f) : 1.06f - 1.2f * (u - 0.7f);
        if (u > 0.5f && u < 0.58f) contour *= 1.25f;  // the voice cracks
        const float hz = r.pitch * 620 * contour * (1 + 0.035f * sine(t * 6.5f) + 0.02f * wobble(rng));
        ph += hz / sr;
        ph -= std::floor(ph);
        ph2 += hz * 1.007f / sr;
        ph2 -= std::floor(ph2);
        const float breath = u > 0.7f ? 0.35f + 1.2f * (u - 0.7f) : 0.3f;  // rasping more as it dies
        const float src = (ph * 2 - 1) + 0.6f * (ph2 * 2 - 1) + breath * rng.noise();
        const float env = std::min(1.0f, t / 0.05f) * (u > 0.7f ? std::max(0.0f, 1 - (u - 0.7f) / 0.3f) : 1.0f);
        c.s[static_cast<std::size_t>(i)] = (f1(src) + 0.8f * f2(src) + 0.5f * f3(src)) * env;
    }
    reverb(c, 0.45f, 1.2f);
}

// A shriek of something not human: glassy tones gliding apart over a breath.
void shriek(Clip& c, Rng& rng, const Recipe& r) {
    const float len = static_cast<float>(c.n) / sr;
    const float base = r.pitch * rng.range(900, 1300);
    float ph[4] = {};
    const float spread[4] = {1.0f, 1.06f, 1.5f, 2.13f};
    OnePole hp;
    hp.cutoff(1500);
    for (int i = 0; i < c.n; ++i) {
        const float t = static_cast<float>(i) / sr, u = t / len;
        const float glide = 1 + 0.6f * u + 0.08f * sine(t * 9);
        float x = 0;
        for (int k = 0; k < 4; ++k) {
            ph[k] += base * spread[k] * glide * (1 + 0.02f * k * u) / sr;
            x += sine(ph[k]) / static_cast<float>(k + 1);
        }
        x *= 0.5f + 0.5f * sine(t * 31);  // a flutter, as of wings or teeth
        const float env = std::min(1.0f, t / 0.015f) * std::exp(-u * 2.2f);
        c.s[static_cast<std::size_t>(i)] = (x + 0.6f * hp.high(rng.noise())) * env;
    }
    reverb(c, 0.6f, 1.4f);
}

// Three blows on an iron padlock.
void hammerBlows(Clip& c, Rng& rng, const Recipe&) {
    for (double t : {0.15, 0.85, 1.55}) {
        const int s = at(t + rng.range(-0.03f, 0.03f));
        burst(c, rng, s, 0.01f, 1.0f, 2500, 0.9f, 0.0005f);
        thump(c, s, 95, 0.7f, 0.06f);
        const float base = rng.range(780, 860);
        for (float p : {1.0f, 2.76f, 5.40f, 8.93f}) ring(c, s, base * p, 0.22f / p, 0.25f / std::sqrt(p), p);
    }
    reverb(c, 0.3f);
}

// A rusty screw turning in wood: squeals in short bursts, a turn at a time.
void screwSqueak(Clip& c, Rng& rng, const Recipe&) {
    for (double t = 0.1; t < c.n / sr - 0.5; t += rng.range(0.5f, 0.7f)) {
        const float f0 = rng.range(1700, 2300);
        const int start = at(t), len = at(rng.range(0.25f, 0.4f));
        float ph = 0;
        BandPass body;
        body.set(f0 * 0.5f, 3);
        for (int i = 0; i < len; ++i) {
            const float u = static_cast<float>(i) / len;
            ph += f0 * (1 + 0.25f * u + 0.03f * rng.noise()) / sr;
            const float chatter = sine(static_cast<float>(i) / sr * 38) > -0.2f ? 1.0f : 0.2f;
            const float env = std::sin(static_cast<float>(M_PI) * u);
            c.add(start + i, (sine(ph) * 0.6f + body(rng.noise()) * 0.6f) * env * chatter);
        }
        creak(c, rng, start, static_cast<float>(len) / sr, 0.4f, [](float) { return 45.0f; }, {500, 1200}, 5);
    }
    reverb(c, 0.2f);
}

// Generative music: notes of a scale by a seeded random walk over a pad,
// in a small dark room.
struct Mood {
    float root;                  // midi
    std::array<int, 7> scale;    // semitones
    float beat;                  // seconds between notes
    float padLevel, bellLevel;
    float bright;                // the pad's cutoff
};

void generativeTheme(Clip& c, Rng& rng, const Mood& m, bool ending) {
    const float len = static_cast<float>(c.n) / sr;
    // Chords: i, VI, iv, v in a minor mood; I, IV, vi, V in a major one.
    const int degrees[4] = {0, 5, 3, 4};
    const float chordLen = m.beat * 8;
    const int chords = std::max(1, static_cast<int>(std::floor(len / chordLen)));
    for (int k = 0; k < chords; ++k) {
        const int d = ending && k == chords - 1 ? 0 : degrees[k % 4];
        for (int voice : {0, 2, 4}) {
            const int step = d + voice;
            const float note = m.root - 12 + m.scale[static_cast<std::size_t>(step % 7)] + 12 * (step / 7);
            padNote(c, rng, at(k * chordLen), chordLen * (ending && k == chords - 1 ? 0.6f : 1.0f), midi(note),
                    m.padLevel, m.bright);
        }
        padNote(c, rng, at(k * chordLen), chordLen, midi(m.root - 24 + m.scale[static_cast<std::size_t>(d % 7)]),
                m.padLevel * 1.2f, 300);
    }
    // The melody wanders by steps, mostly down, resting now and then.
    int degree = 7 + rng.below(3);
    for (float t = m.beat; t < len - (ending ? 2.5f : m.beat); t += m.beat * (rng.uniform() < 0.3f ? 2 : 1)) {
        if (rng.uniform() < 0.2f) continue;
        degree += rng.below(5) - 2 - (degree > 10 ? 1 : 0) + (degree < 4 ? 1 : 0);
        degree = std::clamp(degree, 0, 13);
        const float note = m.root + 12 + m.scale[static_cast<std::size_t>(degree % 7)] + 12 * (degree / 7) - 12;
        bellNote(c, at(t), midi(note), m.bellLevel * rng.range(0.7f, 1.0f), rng.range(0.5f, 1.0f), true);
    }
    if (ending) bellNote(c, at(len - 2.4f), midi(m.root + 12), m.bellLevel * 1.2f, 1.6f, true);
    if (c.loop) fold(c);
    reverb(c, 0.7f, 1.5f, 0.3f, 0.86f);
}

void theme(Clip& c, Rng& rng, const Recipe& r) {
    const std::array<int, 7> minor = {0, 2, 3, 5, 7, 8, 10}, major = {0, 2, 4, 5, 7, 9, 11};
    if (r.variant == "freedom") {
        generativeTheme(c, rng, Mood{62, major, 0.45f, 0.05f, 0.3f, 1400}, true);
    } else if (r.variant == "opening") {
        // The opening: slower, lower, with the wind under it.
        generativeTheme(c, rng, Mood{50, minor, 0.9f, 0.06f, 0.32f, 700}, false);
        BandPass howl;
        Drift tone(3.0f), gust(2.0f);
        for (int i = 0; i < c.n; ++i) {
            if ((i & 31) == 0) howl.set(500 + 200 * tone(rng), 10);
            c.s[static_cast<std::size_t>(i)] += 0.35f * howl(rng.noise()) * (0.6f + 0.4f * gust(rng));
        }
    } else {
        // The menu: a music box in an empty nursery.
        generativeTheme(c, rng, Mood{57, minor, 0.6f, 0.035f, 0.35f, 900}, false);
    }
    if (!c.loop) {
        // The last second fades, so the end is an end.
        const int fade = std::min(c.n, at(1.5));
        for (int i = 0; i < fade; ++i)
            c.s[static_cast<std::size_t>(c.n - fade + i)] *= 1 - static_cast<float>(i) / static_cast<float>(fade);
    }
}

// One footstep on a floor.
void step(Clip& c, Rng& rng, const Recipe& r) {
    const std::string& floor = r.variant;
    if (floor == "tiles") {
        burst(c, rng, 0, 0.008f, 0.9f, 3200, 1.2f, 0.0003f);
        ring(c, 0, rng.range(2100, 2500), 0.2f, 0.02f);
        thump(c, at(0.006), 140, 0.45f, 0.03f);
        burst(c, rng, at(0.07), 0.02f, 0.25f, 4200, 1.5f);  // the toe after the heel
    } else if (floor == "stone") {
        burst(c, rng, 0, 0.012f, 0.7f, 900, 0.8f, 0.0008f);
        burst(c, rng, at(0.015), 0.06f, 0.35f, 3000, 0.7f, 0.01f);  // grit underfoot
        thump(c, 0, 110, 0.5f, 0.035f);
    } else if (floor == "heavy") {
        // The monster: a great weight on old boards, and the boards answer.
        // Its fundamental is felt more than heard; driven hard, its overtones
        // carry on a phone's speaker, and the boards crack and groan under it.
        thump(c, 0, 48 * static_cast<float>(r.pitch), 1.0f, 0.12f, 0.5f);
        for (int i = 0; i < at(0.6); ++i) c.s[static_cast<std::size_t>(i)] = std::tanh(4 * c.s[static_cast<std::size_t>(i)]) * 0.5f;
        burst(c, rng, 0, 0.02f, 0.5f, 260, 1.0f, 0.002f);
        burst(c, rng, at(0.004), 0.012f, 0.45f, 900, 1.2f, 0.001f);
        burst(c, rng, at(0.01), 0.006f, 0.25f, 2400, 1.5f, 0.0005f);
        ring(c, 0, rng.range(330, 380), 0.25f, 0.06f);
        ring(c, 0, rng.range(610, 690), 0.14f, 0.04f, 0.4f);
        creak(c, rng, at(0.05), 0.3f, 0.3f, [](float u) { return 40 + 25 * u; }, {350, 820, 1500}, 6);
    } else {  // boards
        thump(c, 0, 95, 0.45f, 0.045f);
        burst(c, rng, 0, 0.012f, 0.5f, 520, 1.4f, 0.001f);
        burst(c, rng, 0, 0.004f, 0.35f, 1800, 1.2f, 0.0004f);  // the heel's transient
        ring(c, 0, rng.range(300, 380), 0.15f, 0.05f);
        if (rng.uniform() < 0.5f)
            creak(c, rng, at(0.06), 0.16f, 0.1f, [](float u) { return 60 + 30 * u; }, {420, 900}, 6);
    }
    reverb(c, 0.25f, 0.8f);
}

void doorCreak(Clip& c, Rng& rng, const Recipe& r) {
    const float len = static_cast<float>(c.n) / sr * 0.85f;
    const float p = static_cast<float>(r.pitch);
    creak(c, rng, at(0.05), len, 0.8f, [p](float u) { return p * (70 + 320 * u * (1 - u) * 4 * (0.6f + 0.4f * u)); },
          {420 * p, 1050 * p, 2300 * p}, 8);
    thump(c, at(len + 0.05), 80, 0.25f, 0.08f);
    reverb(c, 0.4f, 1.1f);
}

// The broken padlock hits the floor: iron on boards, twice, and rolls.
void padlockFall(Clip& c, Rng& rng, const Recipe&) {
    float level = 1.0f;
    double t = 0.02;
    for (int bounce = 0; bounce < 4; ++bounce) {
        const int s = at(t);
        thump(c, s, 110, 0.5f * level, 0.04f);
        burst(c, rng, s, 0.006f, 0.8f * level, 3500, 1.0f, 0.0003f);
        for (float hz : {1730.0f, 3920.0f, 5230.0f}) ring(c, s, hz * rng.range(0.98f, 1.02f), 0.14f * level, 0.12f);
        t += 0.28 * level;
        level *= 0.55f;
    }
    reverb(c, 0.3f);
}

// The key's pick-up: a small, clear two-note chime.
void keyChime(Clip& c, Rng&, const Recipe&) {
    bellNote(c, 0, midi(88), 0.5f, 0.7f, true);
    bellNote(c, at(0.12), midi(95), 0.45f, 0.9f, true);
    reverb(c, 0.5f, 1.2f);
}

void click(Clip& c, Rng& rng, const Recipe& r) {
    const float hz = 2800 * static_cast<float>(r.pitch);
    burst(c, rng, 0, 0.0025f, 1.0f, hz, 1.5f, 0.0002f);
    ring(c, 0, hz * 0.6f, 0.25f, 0.008f);
    burst(c, rng, at(0.035), 0.002f, 0.5f, hz * 1.3f, 1.5f, 0.0002f);  // the spring coming back
}

void batteryClick(Clip& c, Rng& rng, const Recipe&) {
    // The battery slides into its tube, then the cap snaps shut.
    BandPass slide;
    slide.set(1800, 1.2f);
    for (int i = 0; i < at(0.14); ++i) {
        const float u = static_cast<float>(i) / at(0.14);
        c.add(i + at(0.01), slide(rng.noise()) * 0.35f * std::sin(static_cast<float>(M_PI) * u));
    }
    burst(c, rng, at(0.2), 0.004f, 1.0f, 2200, 1.3f, 0.0002f);
    ring(c, at(0.2), 1400, 0.3f, 0.02f);
    thump(c, at(0.2), 180, 0.3f, 0.02f);
}

void tap(Clip& c, Rng& rng, const Recipe&) {
    ring(c, 0, 1150, 0.6f, 0.012f);
    ring(c, 0, 2600, 0.2f, 0.005f);
    burst(c, rng, 0, 0.002f, 0.3f, 4000, 1.0f, 0.0002f);
}

// Brings a clip to its loudness. Peaks that would pass the ceiling (a true
// peak under -1 dB, with room for what lies between the samples) are bent
// round a soft knee rather than the whole clip turned down: a click or a
// thump keeps its loudness, a little rounder at its very crest.
void level(std::span<float> s, double target) {
    constexpr float ceiling = 0.8f, knee = 0.5f;
    // Measured once, brought there; measured again only when the knee bent
    // some crests, and brought the rest of the way (the second step is small).
    for (int pass = 0; pass < 2; ++pass) {
        const double now = integratedLoudness(std::span<const float>(s.data(), s.size()), sampleRate);
        if (now <= -69) return;  // silence stays silence
        const float gain = static_cast<float>(std::pow(10.0, (target - now) / 20));
        if (std::fabs(gain - 1) < 0.01f) return;
        bool bent = false;
        for (float& v : s) {
            const float x = v * gain, a = std::fabs(x);
            if (a <= knee) {
                v = x;
            } else {
                v = std::copysign(knee + (ceiling - knee) * std::tanh((a - knee) / (ceiling - knee)), x);
                bent = true;
            }
        }
        if (!bent) return;  // a plain gain lands on the target
    }
}

using Instrument = void (*)(Clip&, Rng&, const Recipe&);
const std::unordered_map<std::string, Instrument>& instruments() {
    static const std::unordered_map<std::string, Instrument> table = {
        {"wind", wind},           {"rain", rain},
        {"creaking house", creakingHouse}, {"heartbeat", heartbeat},
        {"chase music", chaseMusic}, {"growl", growl},
        {"scream", scream},       {"shriek", shriek},
        {"hammer blows", hammerBlows}, {"screw squeak", screwSqueak},
        {"theme", theme},         {"step", step},
        {"door creak", doorCreak}, {"padlock fall", padlockFall},
        {"key chime", keyChime},  {"click", click},
        {"battery click", batteryClick}, {"tap", tap},
    };
    return table;
}

}  // namespace

bool knownKind(const std::string& kind) { return instruments().count(kind) != 0; }

bool synthesize(const Recipe& recipe, std::vector<int16_t>& out, std::string* why) {
    const auto found = instruments().find(recipe.kind);
    if (found == instruments().end()) {
        if (why) *why = "no instrument \"" + recipe.kind + "\"";
        return false;
    }
    if (!(recipe.length > 0.01 && recipe.length <= 600)) {
        if (why) *why = "a length between 0.01 and 600 seconds";
        return false;
    }
    Rng rng(recipe.seed);
    Clip clip(recipe.length, recipe.loop);
    found->second(clip, rng, recipe);
    std::span<float> body(clip.s.data(), static_cast<std::size_t>(clip.n));
    if (clip.loop) {  // a loop keeps its join: its mean comes off as one number
        float mean = 0;
        for (float v : body) mean += v;
        mean /= static_cast<float>(clip.n);
        for (float& v : body) v -= mean;
    } else {  // a one-shot loses its drift through a gentle 12 Hz high-pass
        OnePole dc;
        dc.cutoff(12);
        for (float& v : body) v = dc.high(v);
        // It rings out: whatever still sounds at its end dies away over its
        // last third (at most 0.4 s), so it ends far below its body, not cut.
        const int fade = std::min(clip.n / 3, at(0.4));
        for (int i = 0; i < fade; ++i) {
            const float u = static_cast<float>(i + 1) / static_cast<float>(fade);
            body[static_cast<std::size_t>(clip.n - fade + i)] *= 0.5f + 0.5f * std::cos(static_cast<float>(M_PI) * u);
        }
    }
    level(body, recipe.loudness);
    out.resize(static_cast<std::size_t>(clip.n));
    for (int i = 0; i < clip.n; ++i) {
        const float v = clip.s[static_cast<std::size_t>(i)] * 32767.0f;
        out[static_cast<std::size_t>(i)] = static_cast<int16_t>(std::clamp(v + (v >= 0 ? 0.5f : -0.5f), -32767.0f, 32767.0f));
    }
    return true;
}

}  // namespace fk::audio
