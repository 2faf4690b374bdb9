/*
 * Composes a fixed piece of music as lists of timed notes and hits, synthesises it in stereo and
 * delivers it as samples or MP3 bytes. compose() fills one event list per instrument, and the
 * render functions add those events to whole-song buffers, with a gain curve derived from the
 * kicks dipping the pitched parts. renderSoundtrack() runs this as a pipeline: two producers work
 * through slices of time, a third stage mixes and masters, and a fourth feeds the caller's sink.
 * The stages coordinate through published frame counts, so an event may write forward from its
 * start but not behind it.
 */
#include "tools/content/soundtrack.h"

#include "tools/content/canvas.h"
#include "tools/content/mp3_encoder.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <span>
#include <cmath>
#include <utility>
#include <vector>

// The piece runs on one beat grid: beat b sounds at 0.2 s + 0.5 s × b, and every section
// boundary of the show falls on a beat of it (61.7 s is beat 123, 94.2 s beat 188 ...).
// Sections that are not whole bars end with a short fill bar.

namespace {

constexpr double kGridStart = 0.2;
constexpr double kBeat = 0.5;

double beatTime(double beat) { return kGridStart + beat * kBeat; }

// Section starts, in beats.
constexpr double kIntroBars = 3;          // bars of the intro start at beat 3 (1.7 s)
constexpr double kZoom = 123;             // 61.7 s: the opening dissolves
constexpr double kHall = 127;             // 63.7 s: the beat drops
constexpr double kTwin = 158;             // 79.2 s
constexpr double kBlob = 188;             // 94.2 s: streaks follow the kick
constexpr double kTen = 220;              // 110.2 s
constexpr double kSwirl = 252;            // 126.2 s: breakdown
constexpr double kChorus = 300;           // 150.2 s
constexpr double kBreak = 356;            // 178.2 s: silence and credits
constexpr double kRebuild = 362;          // 181.2 s
constexpr double kGlow = 372;             // 186.2 s: level glow, beat pictures
constexpr double kMontage = 414;          // 207.2 s
constexpr double kOutro = 468;            // 234.2 s
constexpr double kFadeStart = 238.0;      // seconds
constexpr double kFadeEnd = 246.0;

// Riser and swell events use this type too, with pitch 0, because their renderers read only start,
// length and velocity.
struct Note {
    double start, length;  // seconds
    double pitch;          // MIDI note
    float velocity;
};

struct Hit {
    double time;
    float velocity;
};

// All values are MIDI notes. The arp tones are listed from low to high, and arpLine() picks them
// by index, so their order shapes the pattern it plays.
struct Chord {
    int bass;
    std::array<int, 4> pad;
    std::array<int, 4> arp;
};

const Chord kDm{38, {57, 62, 65, 69}, {62, 65, 69, 74}};
const Chord kBb{34, {58, 62, 65, 70}, {58, 62, 65, 70}};
const Chord kF{41, {57, 60, 65, 69}, {60, 65, 69, 72}};
const Chord kC{36, {55, 60, 64, 67}, {60, 64, 67, 72}};
const Chord kGm{43, {55, 58, 62, 67}, {62, 67, 70, 74}};
const Chord kA{45, {57, 61, 64, 69}, {61, 64, 69, 73}};

const std::array<Chord, 4> kVerse{kDm, kBb, kF, kC};
const std::array<Chord, 4> kLift{kGm, kBb, kDm, kA};

// Position and length are in beats from the start of the theme, so one theme can be placed
// anywhere and transposed. Themes must be listed in order of beat, because melody() stops at the
// first note past its limit.
struct MelodyNote {
    double beat, beats;
    int pitch;
};

// Theme A: call and answer over the verse, eight bars.
const std::vector<MelodyNote> kThemeA{
    {0, 1, 69}, {1, 1, 74}, {2, 0.5, 76}, {2.5, 1, 77}, {3.5, 0.5, 76},
    {4, 1.5, 74}, {5.5, 0.5, 72}, {6, 1, 70}, {7, 1, 69},
    {8, 1, 72}, {9, 1, 77}, {10, 0.5, 79}, {10.5, 1, 81}, {11.5, 0.5, 79},
    {12, 2, 76}, {14, 1, 74}, {15, 1, 72},
    {16, 1, 69}, {17, 1, 74}, {18, 0.5, 76}, {18.5, 1, 77}, {19.5, 0.5, 79},
    {20, 1.5, 81}, {21.5, 0.5, 79}, {22, 1, 77}, {23, 1, 74},
    {24, 1, 72}, {25, 0.5, 74}, {25.5, 0.5, 76}, {26, 2, 77},
    {28, 1, 76}, {29, 1, 72}, {30, 2, 74},
};

// Theme B: the lift, four bars, rising to the dominant.
const std::vector<MelodyNote> kThemeB{
    {0, 1, 79}, {1, 0.5, 77}, {1.5, 0.5, 74}, {2, 2, 70},
    {4, 1, 72}, {5, 1, 74}, {6, 1, 77}, {7, 1, 74},
    {8, 1.5, 76}, {9.5, 0.5, 77}, {10, 1, 81}, {11, 1, 79},
    {12, 1, 76}, {13, 1, 73}, {14, 2, 69},
};

// Piecewise-linear automation over song time.
class Curve {
public:
    // Needs at least one point, in ascending order of time: at() reads the first and last entries
    // without checking for an empty list.
    Curve(std::vector<std::pair<double, float>> points) : points_(std::move(points)) {}
    float at(double t) const {
        // Outside the listed points the curve holds its first or last value instead of
        // extrapolating.
        if (t <= points_.front().first) return points_.front().second;
        for (std::size_t i = 1; i < points_.size(); ++i)
            if (t < points_[i].first) {
                // The earlier tests leave t at or after the previous point and before this one, so
                // the divisor is above zero even when two points share a time. With points (0,
                // 350) and (20, 900), t = 10 gives u = 0.5 and a value of 625.
                double u = (t - points_[i - 1].first) / (points_[i].first - points_[i - 1].first);
                return static_cast<float>(points_[i - 1].second + (points_[i].second - points_[i - 1].second) * u);
            }
        return points_.back().second;
    }

private:
    std::vector<std::pair<double, float>> points_;
};

// One list per instrument, since each has its own renderer. compose() appends layer by layer, so
// the lists are not in time order until a Cursor sorts them.
struct Score {
    std::vector<Note> pad, bass, lead, arp, bell, riser, swell;
    std::vector<Note> tom;
    std::vector<Hit> kick, clap, hat, openHat, crash;
};

// ---------------------------------------------------------------- composition helpers

void padChords(Score& s, double startBeat, int bars, const std::array<Chord, 4>& progression, int barsPerChord,
               float velocity) {
    // The progression wraps round when the bars outlast it, and the last chord is cut to the bars
    // that remain. Seven bars at two bars per chord give lengths of 2, 2, 2 and 1.
    for (int bar = 0; bar < bars; bar += barsPerChord) {
        const Chord& c = progression[static_cast<std::size_t>(bar / barsPerChord) % progression.size()];
        int length = std::min(barsPerChord, bars - bar);
        // The notes of one chord get exactly equal start and length values, which is what
        // renderPad() groups them by.
        for (int note : c.pad)
            s.pad.push_back({beatTime(startBeat + bar * 4), length * 4 * kBeat, static_cast<double>(note), velocity});
    }
}

enum class BassStyle { Held, Pulse, Offbeat, Drive };

// Looks the chord up again for each bar, so a chord lasting two bars has its bass figure played
// twice. The styles differ in which parts of the bar they fill; the root comes from the chord and
// the octave jumps are 12 semitones.
void bassLine(Score& s, double startBeat, int bars, const std::array<Chord, 4>& progression, int barsPerChord,
              BassStyle style, float velocity) {
    for (int bar = 0; bar < bars; ++bar) {
        const Chord& c = progression[static_cast<std::size_t>(bar / barsPerChord) % progression.size()];
        double b0 = startBeat + bar * 4;
        double root = c.bass;
        switch (style) {
        case BassStyle::Held:
            // 3.8 of the bar's 4 beats, which leaves a gap of 0.1 s before the next bar's note.
            s.bass.push_back({beatTime(b0), 3.8 * kBeat, root, velocity * 0.8f});
            break;
        case BassStyle::Pulse:
            for (int e = 0; e < 8; ++e) {
                // Of the eight eighths, the fourth and the seventh jump an octave; the velocity
                // below weakens the odd steps so that the beats stand out.
                double pitch = (e == 3 || e == 6) ? root + 12 : root;
                s.bass.push_back({beatTime(b0 + e * 0.5), 0.42 * kBeat, pitch, velocity * (e % 2 ? 0.75f : 1.0f)});
            }
            break;
        // Notes fall halfway between the beats, clear of a kick on the beat, and the last one of
        // the bar jumps an octave.
        case BassStyle::Offbeat:
            for (int q = 0; q < 4; ++q)
                s.bass.push_back({beatTime(b0 + q + 0.5), 0.45 * kBeat, root + (q == 3 ? 12 : 0), velocity});
            break;
        case BassStyle::Drive:
            for (int e = 0; e < 16; ++e) {
                if (e % 4 == 0) continue;  // the kick owns the downbeats
                // Within each beat the sixteenth at the halfway point is both an octave higher and
                // louder than its two neighbours.
                double pitch = (e % 4 == 2) ? root + 12 : root;
                s.bass.push_back({beatTime(b0 + e * 0.25), 0.2 * kBeat, pitch, velocity * (e % 4 == 2 ? 1.0f : 0.8f)});
            }
            break;
        }
    }
}

void arpLine(Score& s, double startBeat, int bars, const std::array<Chord, 4>& progression, int barsPerChord,
             float velocity, bool sixteenths) {
    // Indexes into the chord's four arp tones, so each entry must stay within 0 to 3. For kDm the
    // eight steps are 62, 65, 69, 74, 69, 65, 74, 69.
    static const int kOrder[8] = {0, 1, 2, 3, 2, 1, 3, 2};
    double step = sixteenths ? 0.25 : 0.5;
    int perBar = sixteenths ? 16 : 8;
    for (int bar = 0; bar < bars; ++bar) {
        const Chord& c = progression[static_cast<std::size_t>(bar / barsPerChord) % progression.size()];
        for (int i = 0; i < perBar; ++i) {
            // A bar of sixteenths plays the pattern twice, the second time an octave up. A bar of
            // eighths has just eight steps, so i / 8 stays 0 and it never leaves the lower octave.
            int tone = c.arp[static_cast<std::size_t>(kOrder[i % 8])] + ((i / 8) % 2 ? 12 : 0);
            float accent = (i % 4 == 0) ? 1.0f : 0.7f;
            s.arp.push_back({beatTime(startBeat + bar * 4 + i * step), step * kBeat * 0.9, static_cast<double>(tone),
                             velocity * accent});
        }
    }
}

void melody(Score& s, double startBeat, const std::vector<MelodyNote>& theme, int transpose, float velocity,
            double untilBeat = 1e9) {
    for (const MelodyNote& n : theme) {
        // A note that starts exactly on the limit is dropped together with the rest of the theme.
        // In scene ten the second theme B starts at kTen + 16 with its limit at kTen + 30, so its
        // last note, at beat 14, is left out.
        if (startBeat + n.beat >= untilBeat) break;
        // A note that begins before the limit but would sound past it is shortened to end there,
        // which keeps the lead out of the fill that follows. The default limit is so large that it
        // changes nothing.
        double beats = std::min(n.beats, untilBeat - startBeat - n.beat);
        s.lead.push_back({beatTime(startBeat + n.beat), beats * kBeat * 0.95, static_cast<double>(n.pitch + transpose),
                          velocity});
    }
}

// compose() often fills this by position, so the order of the fields is part of its use: {true,
// true, true, true, false, false, 0.8f} means a half-time kick, clap and eighth hats at 0.8.
// Inserting or moving a field would silently change those calls.
struct DrumStyle {
    bool kick = true;
    bool halfTimeKick = false;
    bool clap = true;
    bool hats8 = true;
    bool hats16 = false;
    bool openHats = false;
    float velocity = 1.0f;
};

void drums(Score& s, double startBeat, int bars, const DrumStyle& d) {
    for (int bar = 0; bar < bars; ++bar) {
        double b0 = startBeat + bar * 4;
        for (int q = 0; q < 4; ++q) {
            double b = b0 + q;
            // Half time keeps the kicks on the first and third beats of the bar; the claps on the
            // second and fourth are unaffected.
            if (d.kick && (!d.halfTimeKick || q % 2 == 0)) s.kick.push_back({beatTime(b), d.velocity});
            if (d.clap && q % 2 == 1) s.clap.push_back({beatTime(b), d.velocity * 0.85f});
            if (d.hats8) s.hat.push_back({beatTime(b + 0.5), d.velocity * 0.6f});
            if (d.hats16) {
                s.hat.push_back({beatTime(b + 0.25), d.velocity * 0.35f});
                s.hat.push_back({beatTime(b + 0.75), d.velocity * 0.4f});
                // Without the eighth hats, the sixteenth pattern gains a hit on the beat itself
                // and leaves the halfway point empty, so the hats sound at 0, 0.25 and 0.75 of
                // each beat.
                if (!d.hats8) s.hat.push_back({beatTime(b), d.velocity * 0.45f});
            }
            if (d.openHats) s.openHat.push_back({beatTime(b + 0.5), d.velocity * 0.45f});
        }
    }
}

// A snare and tom run over `beats` beats, growing louder and denser toward the end.
void fill(Score& s, double startBeat, double beats, float velocity) {
    // Four steps to a beat, rounded down: 3.5 beats make 14 steps. A length under a quarter beat
    // makes none and leaves just the kick at the end of this function.
    int steps = static_cast<int>(beats * 4);
    for (int i = 0; i < steps; ++i) {
        // Runs from 0 on the first step to 1 on the last; the max avoids a division by zero when
        // there is a single step.
        double u = static_cast<double>(i) / std::max(1, steps - 1);
        double b = startBeat + i * 0.25;
        // The first half skips odd steps and so moves in eighths, the second half plays each
        // sixteenth. Of 14 steps, 0, 2, 4 and 6 sound and then 7 to 13, eleven claps in all.
        if (i < steps / 2 && i % 2 == 1) continue;
        s.clap.push_back({beatTime(b), velocity * static_cast<float>(0.35 + 0.55 * u)});
        if (i % 4 == 2)
            s.tom.push_back({beatTime(b), 0.3, 50.0 - 7 * u, velocity * 0.8f});
    }
    s.kick.push_back({beatTime(startBeat), velocity * 0.9f});
}

void crash(Score& s, double beat, float velocity) { s.crash.push_back({beatTime(beat), velocity}); }

// A noise sweep that rises into `endBeat`.
void riser(Score& s, double startBeat, double endBeat, float velocity) {
    s.riser.push_back({beatTime(startBeat), (endBeat - startBeat) * kBeat, 0, velocity});
}

// A reversed cymbal that swells into `endBeat`.
void swellInto(Score& s, double endBeat, double beats, float velocity) {
    s.swell.push_back({beatTime(endBeat - beats), beats * kBeat, 0, velocity});
}

// Writes the whole piece section by section, in no strict time order. The bar counts are literals
// that must add up to the distance between section starts: the hall takes 7 bars and a 3 beat
// fill, 28 + 3 = 31 beats, which leads from beat 127 to kTwin at 158. Moving a section start
// therefore means changing the counts of the sections on both sides.
Score compose() {
    Score s;
    const float kFull = 1.0f;

    // Opening (0 - 61.7 s): a slow build over the morphing shape, chimes on the seven
    // picture flashes, percussion layered in until the riser takes over.
    const double bar0 = kIntroBars;  // 1.7 s
    // Two held notes cover the time before the first bar, which starts at beat 3 and not at zero.
    s.pad.push_back({0.0, 1.7, 57, 0.5f});
    s.pad.push_back({0.0, 1.7, 62, 0.5f});
    // 30 bars are 120 beats, so the chords run from beat 3 to beat 123, exactly where kZoom
    // begins. The other intro layers enter at bar offsets inside this span.
    padChords(s, bar0, 30, kVerse, 2, 0.9f);
    bassLine(s, bar0 + 10 * 4, 4, kVerse, 2, BassStyle::Held, 0.7f);
    bassLine(s, bar0 + 14 * 4, 16, kVerse, 2, BassStyle::Pulse, 0.8f);
    arpLine(s, bar0 + 4 * 4, 26, kVerse, 2, 0.55f, false);
    // Given in seconds because they follow the picture, yet each lies on a beat of the grid: 9.2 s
    // is beat 18 and 53.2 s is beat 106.
    const double flashes[7] = {9.2, 13.2, 17.2, 20.2, 43.2, 48.2, 53.2};
    const int chimes[7] = {81, 76, 79, 74, 81, 84, 86};
    for (int i = 0; i < 7; ++i) s.bell.push_back({flashes[i], 3.5, static_cast<double>(chimes[i]), 0.9f});
    {
        // One style is adjusted between the calls. drums() turns the flags into events at once, so
        // later changes do not reach bars already written.
        DrumStyle soft;
        soft.kick = false;
        soft.clap = false;
        soft.velocity = 0.55f;
        drums(s, bar0 + 10 * 4, 4, soft);
        soft.clap = true;
        soft.velocity = 0.65f;
        drums(s, bar0 + 14 * 4, 8, soft);
        DrumStyle half{true, true, true, true, false, false, 0.8f};
        drums(s, bar0 + 22 * 4, 4, half);
        DrumStyle build{true, false, true, true, true, false, 0.9f};
        drums(s, bar0 + 26 * 4, 2, build);
    }
    melody(s, bar0 + 14 * 4, kThemeA, -12, 0.55f);
    crash(s, bar0 + 14 * 4, 0.5f);
    crash(s, bar0 + 22 * 4, 0.7f);
    // Ends at beat 126.5 (63.45 s), together with the roll and the held notes that start at kZoom
    // and last 3.5 beats. That leaves 0.25 s without new events before the drop.
    riser(s, bar0 + 24 * 4, kHall - 0.5, 0.9f);
    fill(s, bar0 + 28 * 4, 8, 0.9f);  // two bars of run-up into the dissolve
    // 61.7 - 63.7 s: the picture zooms out to black; the roll tightens and stops an
    // eighth before the drop.
    fill(s, kZoom, 3.5, kFull);
    s.pad.push_back({beatTime(kZoom), 3.5 * kBeat, 69, 0.8f});
    s.pad.push_back({beatTime(kZoom), 3.5 * kBeat, 74, 0.8f});
    s.pad.push_back({beatTime(kZoom), 3.5 * kBeat, 76, 0.8f});

    // The hall (63.7 - 79.2 s): the beat drops, theme A in full.
    crash(s, kHall, kFull);
    drums(s, kHall, 7, {true, false, true, true, true, false, kFull});
    padChords(s, kHall, 7, kVerse, 1, 0.7f);
    bassLine(s, kHall, 7, kVerse, 1, BassStyle::Pulse, kFull);
    arpLine(s, kHall, 7, kVerse, 1, 0.45f, true);
    melody(s, kHall, kThemeA, 0, 0.8f, kHall + 28);
    fill(s, kHall + 28, 3, kFull);
    s.pad.push_back({beatTime(kHall + 28), 3 * kBeat, 65, 0.6f});
    s.pad.push_back({beatTime(kHall + 28), 3 * kBeat, 69, 0.6f});

    // The twin scene (79.2 - 94.2 s): the answer an octave up, open hats.
    crash(s, kTwin, kFull);
    drums(s, kTwin, 7, {true, false, true, true, true, true, kFull});
    padChords(s, kTwin, 7, kVerse, 1, 0.7f);
    bassLine(s, kTwin, 7, kVerse, 1, BassStyle::Pulse, kFull);
    arpLine(s, kTwin, 7, kVerse, 1, 0.5f, true);
    melody(s, kTwin - 16, kThemeA, 12, 0.7f, kTwin + 28);  // second half of the theme, up high
    melody(s, kTwin, kThemeA, 0, 0.55f, kTwin + 16);
    fill(s, kTwin + 28, 2, kFull);
    swellInto(s, kBlob, 4, 0.8f);

    // The blob (94.2 - 110.2 s): bare, hard kicks that the streaks follow; everything else
    // ducks under them.
    crash(s, kBlob, kFull);
    drums(s, kBlob, 8, {true, false, true, false, true, false, kFull});
    bassLine(s, kBlob, 8, kVerse, 2, BassStyle::Drive, kFull);
    padChords(s, kBlob, 8, kVerse, 2, 0.45f);
    for (int bar = 0; bar < 8; bar += 2)
        s.bell.push_back({beatTime(kBlob + bar * 4 + 2.5), 2.5, bar % 4 == 0 ? 86.0 : 81.0, 0.45f});
    // The eight bars already fill this 32 beat section, so the fill plays over the last two beats
    // of the drums instead of in a bar of its own. Its opening kick lands on the same instant as a
    // drum kick.
    fill(s, kBlob + 30, 2, kFull);

    // Scene ten (110.2 - 126.2 s): the lift, theme B twice.
    crash(s, kTen, kFull);
    drums(s, kTen, 8, {true, false, true, true, true, true, kFull});
    padChords(s, kTen, 8, kLift, 1, 0.75f);
    bassLine(s, kTen, 8, kLift, 1, BassStyle::Offbeat, kFull);
    arpLine(s, kTen, 8, kLift, 1, 0.5f, true);
    melody(s, kTen, kThemeB, 0, 0.85f);
    melody(s, kTen + 16, kThemeB, 12, 0.75f, kTen + 30);
    fill(s, kTen + 30, 2, kFull);
    swellInto(s, kSwirl, 3, 0.9f);

    // The swirl (126.2 - 150.2 s): breakdown without kick, theme A slow and soft, then
    // a riser back in.
    crash(s, kSwirl, kFull);
    padChords(s, kSwirl, 12, kVerse, 2, 1.0f);
    bassLine(s, kSwirl, 12, kVerse, 2, BassStyle::Held, 0.8f);
    arpLine(s, kSwirl, 12, kVerse, 2, 0.55f, false);
    // The theme is stretched to one and a half times its length and starts two bars in. The last
    // note taken, at beat 23 and one beat long, begins at 8 + 34.5 = 42.5 and is over by beat 44,
    // where the closing fill starts.
    for (const MelodyNote& n : kThemeA)
        if (n.beat < 24)
            s.lead.push_back({beatTime(kSwirl + 8 + n.beat * 1.5), n.beats * 1.5 * kBeat * 0.95,
                              static_cast<double>(n.pitch), 0.5f});
    {
        DrumStyle airy{false, false, false, true, false, false, 0.5f};
        drums(s, kSwirl + 16, 6, airy);
        DrumStyle back{true, true, true, true, true, false, 0.75f};
        drums(s, kSwirl + 40, 2, back);
    }
    riser(s, kSwirl + 32, kChorus, 1.0f);
    fill(s, kSwirl + 44, 4, kFull);

    // The chorus (150.2 - 178.2 s): everything, theme B then theme A; the last six bars
    // turn into stop-time hits under the white flashes.
    crash(s, kChorus, kFull);
    drums(s, kChorus, 8, {true, false, true, true, true, true, kFull});
    padChords(s, kChorus, 8, kLift, 1, 0.8f);
    bassLine(s, kChorus, 8, kLift, 1, BassStyle::Drive, kFull);
    arpLine(s, kChorus, 8, kLift, 1, 0.5f, true);
    melody(s, kChorus, kThemeB, 12, 0.8f);
    melody(s, kChorus + 16, kThemeB, 0, 0.85f);
    {
        const double stop = kChorus + 32;  // 166.2 s
        padChords(s, stop, 6, kVerse, 1, 0.85f);
        bassLine(s, stop, 6, kVerse, 1, BassStyle::Held, 0.9f);
        DrumStyle hatsOnly{false, false, false, false, true, false, 0.8f};
        drums(s, stop, 6, hatsOnly);
        // The times are in seconds but fall on the grid at beats 335, 341 and 350, that is 3, 9
        // and 18 beats after `stop`. Kick, crash, tom and bass share each instant so that they
        // land as one hit.
        for (double hitSeconds : {167.7, 170.7, 175.2}) {
            s.kick.push_back({hitSeconds, kFull});
            s.crash.push_back({hitSeconds, 0.9f});
            s.tom.push_back({hitSeconds, 0.4, 45, 0.9f});
            s.bass.push_back({hitSeconds, 1.2, 38 + 12.0, kFull});
        }
        // One kick at the start of each bar marks the time while the drum pattern has no kick, and
        // gives the ducking something to follow.
        for (int bar = 0; bar < 6; ++bar) s.kick.push_back({beatTime(stop + bar * 4), 0.9f});
        melody(s, stop, kThemeA, 12, 0.7f, stop + 22);
        fill(s, stop + 22, 2, kFull);
        riser(s, stop + 16, kBreak, 0.8f);
    }

    // The break (178.2 - 181.2 s): one held chord and the room.
    crash(s, kBreak, 0.8f);
    s.kick.push_back({beatTime(kBreak), kFull});
    s.pad.push_back({beatTime(kBreak), 5 * kBeat, 62, 0.6f});
    s.pad.push_back({beatTime(kBreak), 5 * kBeat, 65, 0.6f});
    s.pad.push_back({beatTime(kBreak), 5 * kBeat, 69, 0.6f});
    s.bell.push_back({beatTime(kBreak + 1), 4, 86, 0.5f});

    // Rebuild (181.2 - 186.2 s): hats and a riser into the glow.
    {
        DrumStyle tick{false, false, false, true, true, false, 0.6f};
        drums(s, kRebuild, 2, tick);
        padChords(s, kRebuild, 3, {kGm, kA, kA, kA}, 2, 0.8f);
        arpLine(s, kRebuild, 2, {kGm, kGm, kGm, kGm}, 1, 0.45f, true);
        riser(s, kRebuild, kGlow, 1.0f);
        fill(s, kRebuild + 8, 2, kFull);
    }

    // The glow (186.2 - 207.2 s): full beat under the level glow and the beat pictures.
    crash(s, kGlow, kFull);
    drums(s, kGlow, 10, {true, false, true, true, true, false, kFull});  // no open hats: the kick leads the level
    padChords(s, kGlow, 10, kVerse, 1, 0.7f);
    bassLine(s, kGlow, 10, kVerse, 1, BassStyle::Pulse, kFull);
    arpLine(s, kGlow, 10, kVerse, 1, 0.5f, true);
    melody(s, kGlow, kThemeA, 12, 0.8f);
    melody(s, kGlow + 32, kThemeA, 12, 0.8f, kGlow + 40);
    fill(s, kGlow + 40, 2, kFull);

    // The montage (207.2 - 234.2 s): windows of earlier scenes rewind; reversed cymbals
    // swell into each cut (217.2, 222.2, 228.2 s), themes B and A over the lift.
    crash(s, kMontage, kFull);
    // 13 bars and the 2 beat fill make 54 beats, the distance from kMontage to kOutro. The
    // four-chord progression is then one bar into its fourth round when the fill begins.
    drums(s, kMontage, 13, {true, false, true, true, true, true, 0.95f});
    padChords(s, kMontage, 13, kLift, 1, 0.75f);
    bassLine(s, kMontage, 13, kLift, 1, BassStyle::Offbeat, kFull);
    arpLine(s, kMontage, 13, kLift, 1, 0.45f, true);
    melody(s, kMontage, kThemeB, 12, 0.8f);
    melody(s, kMontage + 16, kThemeB, 0, 0.8f);
    melody(s, kMontage + 32, kThemeB, 12, 0.8f, kMontage + 52);
    for (double cut : {217.2, 222.2, 228.2}) {
        // swellInto() and crash() take beats, so the cut time is converted back with the inverse
        // of beatTime(): 217.2 s becomes beat 434. The swell then starts three beats earlier and
        // the crash lands on the cut.
        double b = (cut - kGridStart) / kBeat;
        swellInto(s, b, 3, 0.7f);
        crash(s, b, 0.8f);
    }
    fill(s, kMontage + 52, 2, kFull);

    // Outro (234.2 s on): the drums leave, theme A once more over the fade.
    crash(s, kOutro, kFull);
    // Seven bars from beat 468 last until beat 496, or 248.2 s, which is past kFadeEnd. The chords
    // are thus still sounding when the fade reaches silence.
    padChords(s, kOutro, 7, kVerse, 2, 0.9f);
    bassLine(s, kOutro, 4, kVerse, 2, BassStyle::Held, 0.8f);
    arpLine(s, kOutro, 6, kVerse, 2, 0.5f, false);
    melody(s, kOutro, kThemeA, 0, 0.6f, kOutro + 24);
    {
        DrumStyle last{true, true, false, true, false, false, 0.7f};
        drums(s, kOutro, 2, last);
    }
    s.bell.push_back({beatTime(kOutro + 16), 5, 86, 0.6f});
    return s;
}

// ---------------------------------------------------------------- instruments

// 1 until the last 10 ms of a sound of `count` frames, then down to 0, so a decay that is
// cut off ends without a click.
float tailFade(std::size_t i, std::size_t count) {
    constexpr float kFadeFrames = 0.01f * kSampleRate;
    // The subtraction is unsigned, so i must not exceed count. The last frame gets one step above
    // zero, and a sound shorter than 10 ms starts already partly faded.
    return std::min(1.0f, static_cast<float>(count - i) / kFadeFrames);
}

// Negative times are raised to 0 first, because converting a negative double to an unsigned type
// is undefined. Fractions of a frame are dropped.
std::size_t frameAt(double seconds) { return static_cast<std::size_t>(std::max(0.0, seconds) * kSampleRate); }


// Gain of the pitched instruments under the kick: they dip after every kick and recover
// within a beat, which makes the groove pump and the music level peak on the kicks. Kept
// per block of 32 frames and interpolated.
struct Ducking {
    // Blocks are 1 << 5 = 32 frames, so a shift finds the block and a mask the position inside it.
    // Frame 48 lies in block 1 at 16 / 32 and gets the mean of gain[1] and gain[2].
    static constexpr int kShift = 5;
    std::vector<float> gain;  // one value per block
    float operator[](std::size_t i) const {
        std::size_t b = i >> kShift;
        // Past the last pair of blocks the gain is simply 1. Renderers may therefore ask for
        // frames beyond the end of the song when a note's tail runs over it.
        if (b + 1 >= gain.size()) return 1.0f;
        float f = static_cast<float>(i & ((1u << kShift) - 1)) / (1u << kShift);
        return gain[b] + (gain[b + 1] - gain[b]) * f;
    }
};

// Builds the curve for the entire song before any rendering starts; afterwards it is just read, so
// both synthesis threads can share it without a lock. The depth is looked up once per kick, at the
// kick's time.
Ducking duckingGain(const std::vector<Hit>& kicks, std::size_t frames, const Curve& depth) {
    Ducking ducking;
    // The two additional blocks give the final frames a right-hand neighbour to interpolate
    // towards.
    ducking.gain.assign((frames >> Ducking::kShift) + 2, 1.0f);
    std::vector<double> times;
    for (const Hit& h : kicks) times.push_back(h.time);
    // The score is still in the order it was composed in, and the loop below needs the next kick
    // in time to know where each dip ends.
    std::sort(times.begin(), times.end());
    const double blockSeconds = static_cast<double>(1 << Ducking::kShift) / kSampleRate;
    for (std::size_t k = 0; k < times.size(); ++k) {
        // A dip lasts until the next kick, or half a second for the last one. When two kicks share
        // an instant, the first gets a span of no length and the second alone shapes the dip, so
        // doubled kicks do not duck twice.
        double end = k + 1 < times.size() ? times[k + 1] : times[k] + 0.5;
        float d = depth.at(times[k]);
        for (std::size_t b = static_cast<std::size_t>(times[k] / blockSeconds); b < ducking.gain.size(); ++b) {
            double t = b * blockSeconds - times[k];
            if (b * blockSeconds >= end) break;
            // The starting block is rounded down and can lie just before the kick, where nothing
            // should dip yet.
            if (t < 0) continue;
            double attack = std::min(1.0, t / 0.005);
            // The dip opens over 5 ms and closes exponentially, more slowly the deeper it is. With
            // d = 0.5 the time constant is 0.175 s: the gain is about 0.51 after 5 ms and back to
            // about 0.97 after one beat.
            float g = 1.0f - d * static_cast<float>(attack * std::exp(-t / (0.1 + 0.15 * d)));
            ducking.gain[b] = std::min(ducking.gain[b], g);
        }
    }
    return ducking;
}


// Depends only on the event's time in milliseconds and a second number, so rendering the same
// score again yields the same seeds. The pitch, or for the noise parts a small constant for each
// sound, separates events that start together.
std::uint32_t seedOf(double t, double pitch) {
    return static_cast<std::uint32_t>(t * 1000.0) * 2654435761u ^ static_cast<std::uint32_t>(pitch * 131.0);
}

// Notes of a chord share one envelope and one filter per side: the voices are summed
// first, which halves the cost of the pad.
void renderPad(std::span<const Note> notes, const Ducking& duck, StereoBuffer& out, const Curve& cutoff) {
    // The span is read-only, so a copy is sorted. Ordering by start and then by length puts the
    // notes of one chord next to each other for the grouping below.
    std::vector<Note> sorted(notes.begin(), notes.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const Note& x, const Note& y) {
        return x.start != y.start ? x.start < y.start : x.length < y.length;
    });
    const double release = 1.4;
    for (std::size_t g = 0; g < sorted.size();) {
        std::size_t h = g;
        while (h < sorted.size() && sorted[h].start == sorted[g].start && sorted[h].length == sorted[g].length) ++h;
        // The group's first note stands for all of it: its velocity sets the level, and the
        // velocities of the other notes in the group are not read.
        const Note& n = sorted[g];
        std::vector<Oscillator> left, right;
        std::vector<double> hz;
        for (std::size_t k = g; k < h; ++k) {
            // The right side starts from another phase than the left, and the two are also detuned
            // in opposite directions further down, which spreads the chord in stereo.
            left.emplace_back(hashUnit(seedOf(n.start, sorted[k].pitch)));
            right.emplace_back(hashUnit(seedOf(n.start, sorted[k].pitch) + 7));
            hz.push_back(midiToHz(sorted[k].pitch));
        }
        std::size_t first = frameAt(n.start);
        // This renderer writes to the channels directly, so the length is cut to what is left of
        // the buffer. The inner min keeps the unsigned subtraction from wrapping when a chord
        // starts beyond the end; the count is then 0.
        std::size_t count = std::min(frameAt(n.length + release), out.frames() - std::min(first, out.frames()));
        const double lfoPhase = hashUnit(seedOf(n.start, n.pitch) + 13);
        Svf filterL, filterR;
        const float gain = 0.05f * n.velocity;
        double wobble = 1.0;
        float env = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // Filter, envelope and wobble are costly and change slowly, so they are refreshed
            // every 32 frames and held in between. The first frame always refreshes them, which
            // sets the filters before any sound passes through.
            if (i % 32 == 0) {
                double t = static_cast<double>(i) / kSampleRate;
                // Reads the curve and its slow wave at song time, not note time, so the brightness
                // carries on across chord changes instead of starting over with each chord.
                double c = cutoff.at(n.start + t) * (1.0 + 0.15 * fastSine(0.21 * (n.start + t)));
                filterL.set(c, 0.15);
                filterR.set(c * 1.07, 0.15);
                env = adsr(t, n.length, 0.7, 1.2, 0.8, release) * gain * duck[first + i];
                wobble = 1.0 + 0.0012 * fastSine(lfoPhase + 0.37 * t);
            }
            float sumL = 0, sumR = 0;
            for (std::size_t k = 0; k < hz.size(); ++k) {
                sumL += left[k].saw(hz[k] * 0.9965 * wobble);
                sumR += right[k].saw(hz[k] * 1.0035 / wobble);
            }
            float l = filterL.low(sumL) * env;
            float r = filterR.low(sumR) * env;
            out.left[first + i] += l;
            out.right[first + i] += r;
        }
        g = h;
    }
}

void renderBass(std::span<const Note> notes, const Ducking& duck, StereoBuffer& out) {
    for (const Note& n : notes) {
        // Renders 0.08 s past the note's length so that the release is heard and the sound does
        // not stop at the note's end. The lead and the arp add their own, longer tails in the same
        // way.
        std::size_t first = frameAt(n.start), count = frameAt(n.length + 0.08);
        double hz = midiToHz(n.pitch);
        Oscillator saw(0.0), sub(0.25);
        Svf filter;
        Decay sweep(0.08);
        Control envelope([&](double t) { return adsr(t, n.length, 0.004, 0.12, 0.75, 0.06); });
        for (std::size_t i = 0; i < count; ++i) {
            float s = sweep.next();
            // The cutoff starts high and falls with the sweep, giving each note its attack.
            // Velocity scales the opening as well as the volume, so softer notes are also duller.
            if (i % 16 == 0) filter.set(160 + 1500 * s * n.velocity, 0.35);
            float env = envelope.next() * 0.22f * n.velocity * duck[first + i];
            float v = (filter.low(saw.saw(hz)) * 0.8f + sub.sine(hz) * 0.6f) * env;
            out.add(first + i, v, v);
        }
    }
}

void renderLead(std::span<const Note> notes, const Ducking& duck, StereoBuffer& out, MonoBuffer& reverbSend,
                MonoBuffer& delaySend) {
    for (const Note& n : notes) {
        std::size_t first = frameAt(n.start), count = frameAt(n.length + 0.35);
        double hz = midiToHz(n.pitch);
        Oscillator a(0.1), b(0.6), c(0.3);
        Svf filter;
        Decay sweep(0.25);
        PanGains pan = panGains(0.1f);
        double bend = 1.0;
        Control envelope([&](double t) { return adsr(t, n.length, 0.012, 0.25, 0.7, 0.3); });
        for (std::size_t i = 0; i < count; ++i) {
            double t = static_cast<double>(i) / kSampleRate;
            float s = sweep.next();
            if (i % 16 == 0) {
                filter.set(1400 + 2600 * s, 0.25);
                // Vibrato waits 0.2 s and then grows over 0.3 s to a pitch swing of 0.4 percent.
                // At t = 0.35 s it is half way, at 0.2 percent, so quick notes stay steady and
                // long ones begin to sing.
                double depth = std::min(1.0, std::max(0.0, (t - 0.2) / 0.3)) * 0.004;
                bend = 1.0 + depth * fastSine(5.4 * t);
            }
            // Ducks just partly, so the melody stays audible under the kicks: where the curve
            // falls to 0.2 the lead keeps 0.4 + 0.12 = 0.52 of its level.
            float env = envelope.next() * 0.085f * n.velocity * (0.4f + 0.6f * duck[first + i]);
            float v = filter.low(a.saw(hz * bend * 0.997) + b.saw(hz * bend * 1.003) + 0.5f * c.square(hz * bend * 0.5, 0.3)) * env;
            out.add(first + i, v * pan.left, v * pan.right);
            // The doubled v stands for left plus right, the same form the stereo parts use as l +
            // r. The send ignores the panning.
            reverbSend.add(first + i, (v + v) * 0.45f);
            delaySend.add(first + i, (v + v) * 0.35f);
        }
    }
}

void renderArp(std::span<const Note> notes, const Ducking& duck, StereoBuffer& out, MonoBuffer& reverbSend, MonoBuffer& delaySend,
               const Curve& cutoff) {
    for (const Note& n : notes) {
        std::size_t first = frameAt(n.start), count = frameAt(n.length + 0.12);
        double hz = midiToHz(n.pitch);
        Oscillator a(0.0), b(0.5);
        Svf filter;
        // Rounded to the nearest sixteenth, since the division can land slightly below a whole
        // number and truncation would then choose the wrong side. Neighbouring sixteenths come out
        // odd and even and get opposite pans.
        const long sixteenth = std::lround((n.start - kGridStart) / (kBeat / 4));  // alternate sides
        PanGains pan = panGains(sixteenth % 2 ? 0.45f : -0.45f);
        // The curve is read once, at the start of the note. The sweep opens the filter to about
        // four times this value and lets it fall back, so the curve sets the brightness each note
        // settles at.
        double base = cutoff.at(n.start);
        Decay sweep(0.05);
        Control envelope([&](double t) { return adsr(t, n.length, 0.002, 0.15, 0.15, 0.1); });
        for (std::size_t i = 0; i < count; ++i) {
            float s = sweep.next();
            if (i % 16 == 0) filter.set(base * (1.0 + 3.0 * s), 0.3);
            float env = envelope.next() * 0.07f * n.velocity * duck[first + i];
            float v = filter.low(a.saw(hz) * 0.7f + b.square(hz * 2.0, 0.25) * 0.3f) * env;
            out.add(first + i, v * pan.left, v * pan.right);
            reverbSend.add(first + i, (v + v) * 0.35f);
            delaySend.add(first + i, (v + v) * 0.4f);
        }
    }
}

void renderBell(std::span<const Note> notes, const Ducking& duck, StereoBuffer& out, MonoBuffer& reverbSend, MonoBuffer& delaySend) {
    for (const Note& n : notes) {
        std::size_t first = frameAt(n.start), count = frameAt(n.length);
        double hz = midiToHz(n.pitch);
        Oscillator carrier(0.0), modulator(0.0), shimmer(0.0);
        // The modulation starts at 2.2 and fades faster than the loudness does, so a strike begins
        // bright and rings on as a purer tone.
        Decay index(0.5, 2.2), fall(1.1);
        for (std::size_t i = 0; i < count; ++i) {
            double t = static_cast<double>(i) / kSampleRate;
            double mod = modulator.sine(hz * 3.5) * index.next();
            float env = fall.next() * static_cast<float>(std::min(1.0, t / 0.002)) * 0.09f * n.velocity *
                        (0.5f + 0.5f * duck[first + i]);
            // The modulator bends the carrier's frequency by 8 percent of its value, up to 17.6
            // percent at the strike. A fainter partial at 2.76 times the pitch adds a ring that is
            // not harmonic.
            float v = (carrier.sine(hz * (1.0 + 0.08 * mod)) + 0.3f * shimmer.sine(hz * 2.76)) * env;
            // After the 3.5 s of an opening chime the decay still stands at about 4 percent,
            // enough to click if it were simply cut off.
            v *= tailFade(i, count);
            out.add(first + i, v * 0.8f, v);
            reverbSend.add(first + i, (v + v) * 0.8f);
            delaySend.add(first + i, (v + v) * 0.3f);
        }
    }
}

void renderKick(std::span<const Hit> hits, StereoBuffer& out) {
    for (const Hit& h : hits) {
        std::size_t first = frameAt(h.time), count = frameAt(0.6);
        Oscillator body(0.0);
        Noise click(seedOf(h.time, 1));
        Decay pitch(0.035), fall(0.16);
        for (std::size_t i = 0; i < count; ++i) {
            double t = static_cast<double>(i) / kSampleRate;
            // The pitch drops from 168 Hz towards 48 Hz within a few hundredths of a second, which
            // is heard as the punch of the drum.
            double hz = 48 + 120 * pitch.next();
            float x = 1.6f * body.sine(hz) * fall.next();
            // This curve rises up to an input of about 1.89 and falls beyond it. The drive of 1.6
            // stays below that point, where it gives 1.6 / 1.72 = 0.93; a stronger drive would
            // fold the peaks back down.
            float v = x / (1.0f + 0.28f * x * x) * 0.55f * h.velocity;  // soft clip
            // A burst of noise that fades out over the first 4 ms sharpens the attack.
            if (t < 0.004) v += click.next() * 0.12f * h.velocity * static_cast<float>(1 - t / 0.004);
            v *= tailFade(i, count);
            out.add(first + i, v, v);
        }
    }
}

void renderClap(std::span<const Hit> hits, StereoBuffer& out, MonoBuffer& reverbSend) {
    for (const Hit& h : hits) {
        std::size_t first = frameAt(h.time), count = frameAt(0.3);
        Noise noise(seedOf(h.time, 2));
        Svf band;
        band.set(1700, 0.45);
        Oscillator tone(0.0);
        Decay body(0.04);
        for (std::size_t i = 0; i < count; ++i) {
            double t = static_cast<double>(i) / kSampleRate;
            // Three quick bursts, then the tail: the shape of hands clapping together.
            double burst = t < 0.03 ? std::exp(-std::fmod(t, 0.01) / 0.003) : std::exp(-(t - 0.03) / 0.07);
            float v = band.band(noise.next()) * static_cast<float>(burst) * 0.32f * h.velocity;
            v += tone.sine(185) * body.next() * 0.12f * h.velocity;
            v *= tailFade(i, count);
            out.add(first + i, v * 0.95f, v);
            reverbSend.add(first + i, (v + v) * 0.4f);
        }
    }
}

void renderHats(std::span<const Hit> hits, double decay, float level, float pan, StereoBuffer& out) {
    PanGains p = panGains(pan);
    for (const Hit& h : hits) {
        // Six time constants bring the decay down to about 0.25 percent, so the hats need no tail
        // fade.
        std::size_t first = frameAt(h.time), count = frameAt(decay * 6);
        // Adding the decay makes the closed and open hats use different noise when they fall on
        // the same instant: 3.035 and 3.18 become 397 and 416 after the scaling in seedOf().
        Noise noise(seedOf(h.time, 3 + decay));
        Svf high;
        high.set(7500, 0.2);
        Decay fall(decay);
        for (std::size_t i = 0; i < count; ++i) {
            float v = high.high(noise.next()) * fall.next() * level * h.velocity;
            out.add(first + i, v * p.left, v * p.right);
        }
    }
}

void renderCrash(std::span<const Hit> hits, StereoBuffer& out, MonoBuffer& reverbSend) {
    for (const Hit& h : hits) {
        std::size_t first = frameAt(h.time), count = frameAt(2.5);
        // Separate noise for each side, together with slightly different filters, makes the crash
        // wide. The risers and swells are built in the same way.
        Noise left(seedOf(h.time, 4)), right(seedOf(h.time, 5));
        Svf highL, highR;
        highL.set(4200, 0.1);
        highR.set(4600, 0.1);
        Decay fall(0.7);
        for (std::size_t i = 0; i < count; ++i) {
            double t = static_cast<double>(i) / kSampleRate;
            float env = fall.next() * static_cast<float>(std::min(1.0, t / 0.003)) * 0.16f * h.velocity;
            float l = highL.high(left.next()) * env, r = highR.high(right.next()) * env;
            const float tail = tailFade(i, count);
            l *= tail;
            r *= tail;
            out.add(first + i, l, r);
            reverbSend.add(first + i, (l + r) * 0.3f);
        }
    }
}

void renderToms(std::span<const Note> notes, StereoBuffer& out) {
    for (const Note& n : notes) {
        std::size_t first = frameAt(n.start), count = frameAt(n.length);
        Oscillator body(0.0);
        double hz0 = midiToHz(n.pitch);
        Decay pitch(0.03), fall(0.12);
        for (std::size_t i = 0; i < count; ++i) {
            // The tone starts 60 percent above the note's pitch and settles on it quickly, a
            // milder form of the drop in the kick.
            double hz = hz0 * (1.0 + 0.6 * pitch.next());
            float v = body.sine(hz) * fall.next() * 0.3f * n.velocity;
            v *= tailFade(i, count);
            out.add(first + i, v * 0.8f, v);
        }
    }
}

void renderRisers(std::span<const Note> notes, StereoBuffer& out, MonoBuffer& reverbSend) {
    for (const Note& n : notes) {
        std::size_t first = frameAt(n.start), count = frameAt(n.length);
        Noise noiseL(seedOf(n.start, 6)), noiseR(seedOf(n.start, 7));
        Svf bandL, bandR;
        for (std::size_t i = 0; i < count; ++i) {
            // Progress is measured against the note's own length, so a riser of any length covers
            // the full sweep and is loudest at its end.
            double u = static_cast<double>(i) / count;
            if (i % 32 == 0) {
                // Rises by equal ratios, which the ear takes as a steady climb: 300 Hz at the
                // start, about 1640 Hz half way and 9000 Hz at the end.
                double hz = 300 * std::pow(30.0, u);
                bandL.set(hz, 0.6);
                bandR.set(hz * 1.1, 0.6);
            }
            float env = static_cast<float>(u * u) * 0.2f * n.velocity;
            float l = bandL.band(noiseL.next()) * env, r = bandR.band(noiseR.next()) * env;
            const float tail = tailFade(i, count);
            l *= tail;
            r *= tail;
            out.add(first + i, l, r);
            reverbSend.add(first + i, (l + r) * 0.4f);
        }
    }
}

void renderSwells(std::span<const Note> notes, StereoBuffer& out, MonoBuffer& reverbSend) {
    for (const Note& n : notes) {
        std::size_t first = frameAt(n.start), count = frameAt(n.length);
        Noise noiseL(seedOf(n.start, 8)), noiseR(seedOf(n.start, 9));
        Svf highL, highR;
        highL.set(3000, 0.1);
        highR.set(3300, 0.1);
        // The starting level is chosen so that the curve reaches 1 just as the note ends. A swell
        // of three beats, 1.5 s, starts at exp(-3), about 0.05. It has no tail fade: it is meant
        // to break off at the cut, where compose() also places a crash.
        Decay rise(-0.5, std::exp(-n.length / 0.5));  // exp(-(time left) / 0.5 s), growing
        for (std::size_t i = 0; i < count; ++i) {
            float env = std::min(1.0f, rise.next()) * 0.18f * n.velocity;
            float l = highL.high(noiseL.next()) * env, r = highR.high(noiseR.next()) * env;
            out.add(first + i, l, r);
            reverbSend.add(first + i, (l + r) * 0.3f);
        }
    }
}

// tanh's shape (a Pade approximant), flat beyond +-3.
float softClip(float x) {
    x = std::clamp(x, -3.0f, 3.0f);
    // At the clamp limits the fraction is exactly 1, for 3 * 36 / 108, so the curve meets its flat
    // part without a step. An input of 1 gives about 0.78.
    return x * (27 + x * x) / (27 + 9 * x * x);
}

}  // namespace

namespace {

// These two overloads let Cursor sort and slice notes and hits with the same code.
double startOf(const Note& n) { return n.start; }
double startOf(const Hit& h) { return h.time; }

// Events of one instrument, sorted by start, handed out in slices of time.
template <class Event>
class Cursor {
public:
    // Sorts the caller's list in place and keeps a reference to it. The list must outlive the
    // cursor and stay unchanged while spans from before() are in use.
    explicit Cursor(std::vector<Event>& events) : events_(events) {
        std::stable_sort(events_.begin(), events_.end(),
                         [](const Event& a, const Event& b) { return startOf(a) < startOf(b); });
    }
    // The events starting before `time` that were not handed out yet.
    std::span<const Event> before(double time) {
        // The position only moves forward, so calls must come with rising times. Events skipped by
        // one call are returned by the first later call whose time lies beyond their start; if
        // there are none, the span is empty.
        std::size_t begin = next_;
        while (next_ < events_.size() && startOf(events_[next_]) < time) ++next_;
        return {events_.data() + begin, next_ - begin};
    }

private:
    std::vector<Event>& events_;
    std::size_t next_ = 0;
};

// How far the two synthesis threads have got: every sample before `final` frames is
// complete, because no event starting later can reach back before its start.
class Progress {
public:
    explicit Progress(int producers) : done_(static_cast<std::size_t>(producers), 0) {}
    void publish(int producer, std::size_t frames) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Called after the samples have been written: the lock taken here and in waitBeyond()
        // makes them visible to the thread that reads the new count. Counts must not go down,
        // since a consumer may already have used the frames.
        done_[static_cast<std::size_t>(producer)] = frames;
        changed_.notify_all();
    }
    // Waits until the part every producer has completed grows past `known`, and returns it.
    std::size_t waitBeyond(std::size_t known) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition is tested before sleeping, so a count published earlier is not missed.
        // `known` must be below the final frame count, otherwise nothing could ever end the wait;
        // the callers' loops stop once they reach that count.
        changed_.wait(lock, [&] { return complete() > known; });
        return complete();
    }

private:
    // The slowest producer decides, because a frame is finished only when each of them has passed
    // it.
    std::size_t complete() const { return *std::min_element(done_.begin(), done_.end()); }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::size_t> done_;
};

constexpr double kSliceSeconds = 2.0;

// The master gain that puts the loudest peak of the piece just below full scale (0.94);
// measured once from the mix, fixed so the master can run while the piece is still being
// made. The soundtrack tests watch the resulting peak.
constexpr float kMeasuredPeak = 0.8976f;
// Comes to about 1.047. It does not adapt to the mix, so a change to levels, instruments or the
// score calls for measuring the peak again.
constexpr float kMasterGain = 0.94f / kMeasuredPeak;

}  // namespace

// Returns after the whole piece has been rendered and passed on. The sink runs on a separate
// thread, one call at a time, and receives consecutive stretches of varying size. Its pointers
// lead into the internal mix buffer and should not be kept. If a stage fails the exception reaches
// the caller, but the sink may have been given samples up to the end by then, so only a normal
// return means complete audio.
void renderSoundtrack(const std::function<void(const float* left, const float* right, std::size_t frames)>& sink,
                      StereoBuffer* keep) {
    const std::size_t frames = kSoundtrackFrames;
    Score score = compose();

    const Curve padCutoff({{0, 350}, {20, 900}, {45, 1600}, {61.7, 2600}, {63.7, 1800}, {94.2, 1200}, {110.2, 2200},
                           {126.2, 900}, {146, 2400}, {178.2, 700}, {186.2, 2000}, {234.2, 1500}, {246, 500}});
    const Curve arpCutoff({{0, 400}, {30, 900}, {61.7, 2200}, {63.7, 1500}, {110.2, 2000}, {126.2, 700},
                           {150.2, 2400}, {186.2, 2000}, {234.2, 1200}, {246, 500}});
    // Points 0.1 s apart act as near steps at section changes. A kick at 94.7 s is ducked by 0.85,
    // against 0.35 in the sections before the blob, while the glow reaches 0.9.
    const Curve duckDepth({{0, 0.35f}, {94.2, 0.35f}, {94.3, 0.85f}, {110.1, 0.85f}, {110.2, 0.5f}, {186.1, 0.5f},
                           {186.2, 0.9f}, {207.1, 0.9f}, {207.2, 0.5f}});
    const Ducking duck = duckingGain(score.kick, frames, duckDepth);

    // The pad has its own buffer because its thread runs alongside the one writing to mix; adding
    // to the same samples from both would be a data race. The finishing stage joins the two once
    // both are done.
    StereoBuffer mix(frames), pad(frames);
    MonoBuffer reverbSend(frames), delaySend(frames);
    Progress progress(2), mastered(1);
    auto sliceEnd = [&](double t) { return std::min(frames, frameAt(t)); };

    // Four stages run at once, each slice of time passing from the first two onwards: the
    // pad (the most expensive part) on one thread, every other part on a second, the
    // effects and the master on a third, and the sink (the MP3 encoder) on a fourth.
    Cursor<Note> padNotes(score.pad);
    // A stage that fails still releases the stages behind it, so nothing waits forever;
    // the failure then surfaces from its future.
    auto padThread = std::async(std::launch::async, [&] {
        try {
            for (double t = kSliceSeconds;; t += kSliceSeconds) {
                renderPad(padNotes.before(t), duck, pad, padCutoff);
                // The final publication must be the exact frame count, whatever the slice end
                // rounds to, because the consuming loops run until they reach it.
                progress.publish(0, t >= kSoundtrackSeconds ? frames : sliceEnd(t));
                if (t >= kSoundtrackSeconds) break;
            }
        } catch (...) {
            progress.publish(0, frames);
            throw;
        }
    });
    auto finishThread = std::async(std::launch::async, [&] {
        PingPongDelay delay(0.375, 0.45f, 0.6f);
        Reverb room(0.82f, 0.35f, 1.0f);
        struct Release {
            Progress& next;
            // Publishes on every way out of the thread, exceptions included, so the sink stage
            // cannot be left waiting.
            std::size_t frames;
            ~Release() { next.publish(0, frames); }
        } release{mastered, frames};
        for (std::size_t done = 0; done < frames;) {
            // Can cover several slices at once if both producers have run ahead. Everything below
            // touches frames from `done` up to `until`, while the producers write from `until`
            // onwards.
            std::size_t until = progress.waitBeyond(done);
            for (std::size_t i = done; i < until; ++i) {
                mix.left[i] += pad.left[i];
                mix.right[i] += pad.right[i];
                // Has to happen before the reverb runs on this range, or the pad would be missing
                // from the room sound.
                reverbSend.samples[i] += 0.5f * (pad.left[i] + pad.right[i]);  // the pad's reverb send
            }
            delay.process(delaySend, mix, done, until);
            room.process(reverbSend, mix, done, until);
            // Master: a gentle saturation and the fade that is silent by 246 s.
            for (std::size_t i = done; i < until; ++i) {
                // The fade comes after the effects, so echoes and reverb fade as well. It follows
                // half a cosine: 1 at 238 s, 0.5 at 242 s and 0 from 246 s on.
                double t = static_cast<double>(i) / kSampleRate;
                float fade = 1.0f;
                if (t >= kFadeEnd) fade = 0.0f;
                else if (t > kFadeStart) fade = static_cast<float>(0.5 + 0.5 * std::cos(kPi * (t - kFadeStart) / (kFadeEnd - kFadeStart)));
                mix.left[i] = softClip(mix.left[i] * 1.1f) * fade * kMasterGain;
                mix.right[i] = softClip(mix.right[i] * 1.1f) * fade * kMasterGain;
            }
            mastered.publish(0, until);
            done = until;
        }
    });
    auto sinkThread = std::async(std::launch::async, [&] {
        for (std::size_t done = 0; done < frames;) {
            std::size_t until = mastered.waitBeyond(done);
            // Passes on just the newly mastered stretch. These samples are final, as the earlier
            // stages have moved past them.
            sink(mix.left.data() + done, mix.right.data() + done, until - done);
            done = until;
        }
    });

    Cursor<Note> bass(score.bass), lead(score.lead), arp(score.arp), bell(score.bell), tom(score.tom),
        risers(score.riser), swells(score.swell);
    Cursor<Hit> kick(score.kick), clap(score.clap), hat(score.hat), openHat(score.openHat), crashes(score.crash);
    // Declared after the three futures so that it is destroyed before them. If rendering below
    // throws, this publishes the full count first; the futures' destructors then wait for threads
    // that can finish. In the opposite order they would wait for a count that never comes.
    struct Release {
        Progress& next;
        std::size_t frames;
        ~Release() { next.publish(1, frames); }
    } release{progress, frames};
    // The calling thread is the second producer. Each round renders the events starting before t,
    // including tails that reach into later slices, and only then publishes; at that point no
    // later event can add to frames before t.
    for (double t = kSliceSeconds;; t += kSliceSeconds) {
        renderBass(bass.before(t), duck, mix);
        renderLead(lead.before(t), duck, mix, reverbSend, delaySend);
        renderArp(arp.before(t), duck, mix, reverbSend, delaySend, arpCutoff);
        renderBell(bell.before(t), duck, mix, reverbSend, delaySend);
        renderKick(kick.before(t), mix);
        renderClap(clap.before(t), mix, reverbSend);
        renderHats(hat.before(t), 0.035, 0.16f, 0.25f, mix);
        renderHats(openHat.before(t), 0.18, 0.09f, -0.2f, mix);
        renderCrash(crashes.before(t), mix, reverbSend);
        renderToms(tom.before(t), mix);
        renderRisers(risers.before(t), mix, reverbSend);
        renderSwells(swells.before(t), mix, reverbSend);
        progress.publish(1, t >= kSoundtrackSeconds ? frames : sliceEnd(t));
        if (t >= kSoundtrackSeconds) break;
    }
    // get() waits for the thread and rethrows its exception. All three must be through before mix
    // is moved below, since the last stage reads from it until its final call.
    padThread.get();
    finishThread.get();
    sinkThread.get();
    if (keep) *keep = std::move(mix);
}

StereoBuffer renderSoundtrack() {
    StereoBuffer music;
    // The sink ignores the samples, as the finished mix is taken over as a whole through the
    // second argument.
    renderSoundtrack([](const float*, const float*, std::size_t) {}, &music);
    return music;
}

Bytes encodeSoundtrack(const StereoBuffer& music) { return encodeMp3(music.left.data(), music.right.data(), music.frames()); }

Bytes buildSoundtrackMp3() {
    Mp3Encoder encoder;
    // Encodes while the music is still being made. The encoder is used on the sink's thread during
    // this call, and finish() may follow because renderSoundtrack() has waited for that thread
    // before it returns.
    renderSoundtrack([&](const float* left, const float* right, std::size_t frames) { encoder.add(left, right, frames); },
                     nullptr);
    return encoder.finish();
}
