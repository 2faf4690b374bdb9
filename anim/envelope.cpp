/*
 * Stores the keys of one scalar curve and works out its value at a time. reserveKeys makes the
 * slots, addKey fills them in order, and evaluate lets findKeySegment choose the segment before it
 * blends the key values. Adding to a curve without reserved slots has no effect, so reserveKeys
 * comes first.
 */
#include "anim/envelope.h"

#include "anim/key_segment.h"
#include "platform/diagnostics.h"

void Envelope::reserveKeys(int n) {
    if (n < 0) n = 0;
    keys.assign(static_cast<std::size_t>(n), EnvelopeKey{});
    keys.shrink_to_fit();
    num_allocated_frames = n;
    numkeys = 0;
}

void Envelope::addKey(float keyValue, double tens, double cont, double bias, int linear, int frame) {
    if (numkeys >= num_allocated_frames) return;
    EnvelopeKey& k = keys[static_cast<std::size_t>(numkeys)];
    k.tens = tens;
    k.cont = cont;
    k.bias = bias;
    k.linear = linear;
    k.value = keyValue;
    k.frame = frame;
    // The end of the curve is the frame of the latest key, not the highest one, so keys need to
    // arrive in ascending order.
    steps = frame;
    ++numkeys;
}

void Envelope::evaluate(double t) {
    const EnvelopeKey* k = keys.data();
    // The lambda hands out timing alone; the search answers with key indices, and the values are
    // looked up by them below.
    KeySegment s = findKeySegment(numkeys, steps, end_behavior, t, [k](int i) {
        return KeyTiming{k[i].tens, k[i].cont, k[i].bias, k[i].linear, k[i].frame};
    });
    switch (s.kind) {
    case KeySegment::Kind::Keep:
        return;
    case KeySegment::Kind::HoldKey:
        value = k[s.k0].value;
        return;
    case KeySegment::Kind::Linear:
    case KeySegment::Kind::Hermite:
        value = static_cast<float>(s.channel(k[s.k0].value, k[s.k1].value, k[s.kprev].value, k[s.knext].value));
        return;
    }
}

void Envelope::copyFrom(const Envelope& other) {
    if (&other == this) return;
    clear();
    numkeys = other.numkeys;
    steps = other.steps;
    end_behavior = other.end_behavior;
    value = other.value;
    keys.assign(static_cast<std::size_t>(other.num_allocated_frames), EnvelopeKey{});
    num_allocated_frames = other.num_allocated_frames;
    for (int i = 0; i < numkeys; ++i) keys[static_cast<std::size_t>(i)] = other.keys[static_cast<std::size_t>(i)];
}

// Also resets the end behaviour and the value, which is why makeConstant sets value again after
// it.
void Envelope::clear() { *this = Envelope{}; }

void Envelope::makeConstant(float v) {
    clear();
    reserveKeys(1);
    addKey(v, 0, 0, 0, 0, 0);
    value = v;
}

void Envelope::dumpToLog() const {
    logDebug("Envelope content dump:\n");
    logDebug("numkeys %d\n", numkeys);
    logDebug("num_allocated_frames %d\n", num_allocated_frames);
    logDebug("end_behavior %d\n", end_behavior);
    logDebug("steps %d\n", steps);
    for (int i = 0; i < numkeys; ++i) {
        const EnvelopeKey& k = keys[static_cast<std::size_t>(i)];
        logDebug("value frame linear tens cont bias %f %d %d %f %f %f\n", static_cast<double>(k.value), k.frame,
                 k.linear, k.tens, k.cont, k.bias);
    }
}
