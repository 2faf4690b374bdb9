#include "anim/curve_reader.h"

#include "platform/archive.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int envelopeKeyTokens = 6;
constexpr int motionKeyTokens = 14;

// The key count is trusted, but never beyond what the file could hold: every token takes at
// least one character and one separator. This keeps a corrupt count from reserving
// gigabytes; a file that really holds the keys reads them all.
int plausibleKeyCount(int handle, int count, int tokensPerKey) {
    if (count <= 0) return 0;
    long long most = (static_cast<long long>(archive->size(handle)) + 1) / (2LL * tokensPerKey);
    return count < most ? count : static_cast<int>(most);
}

struct KeyTail {
    int frame = 0, linear = 0;
    double tens = 0, cont = 0, bias = 0;
};

KeyTail readKeyTail(int handle) {
    KeyTail t;
    archive->readInt(handle, &t.frame);
    archive->readInt(handle, &t.linear);
    archive->readDouble(handle, &t.tens);
    archive->readDouble(handle, &t.cont);
    archive->readDouble(handle, &t.bias);
    return t;
}

void skipWord(int handle) {
    char word[256];
    archive->readWord(handle, word, sizeof word);
}

int readCount(int handle) {
    int n = 0;
    archive->readInt(handle, &n);
    return n;
}

void readEnvelopeKeys(int handle, int count, Envelope& envelope) {
    count = plausibleKeyCount(handle, count, envelopeKeyTokens);
    envelope.clear();
    envelope.reserveKeys(count);
    for (int i = 0; i < count; ++i) {
        float value = 0;
        archive->readFloat(handle, &value);
        KeyTail t = readKeyTail(handle);
        envelope.addKey(value, t.tens, t.cont, t.bias, t.linear, t.frame);
    }
}

void readMotionKeys(int handle, int count, Motion& motion) {
    count = plausibleKeyCount(handle, count, motionKeyTokens);
    motion.clear();
    motion.reserveKeys(count);
    for (int i = 0; i < count; ++i) {
        float values[motionChannelCount];
        for (float& v : values) archive->readFloat(handle, &v);
        values[2] = -values[2];
        KeyTail t = readKeyTail(handle);
        motion.addKey(values, t.tens, t.cont, t.bias, t.linear, t.frame);
    }
}

// Signature, two ignored integers, the key count: the header of both file forms.
int readFileHeader(int handle) {
    skipWord(handle);
    readCount(handle);
    readCount(handle);
    return readCount(handle);
}

bool openFile(const char* path, int* handle) { return archive && path && archive->open(path, handle) == 0; }

void fillEnvelopeFromBlock(int handle, Envelope& envelope) {
    envelope.clear();
    if (!archive) return;
    readCount(handle);
    readEnvelopeKeys(handle, readCount(handle), envelope);
    skipWord(handle);
    envelope.setEndBehavior(readCount(handle));
}

}  // namespace

std::unique_ptr<Envelope> readEnvelopeFile(const char* path) {
    auto envelope = std::make_unique<Envelope>();
    int handle = -1;
    if (!openFile(path, &handle)) return envelope;
    readEnvelopeKeys(handle, readFileHeader(handle), *envelope);
    archive->close(handle);
    envelope->setEndBehavior(2);
    return envelope;
}

void readMotionFileInto(const char* path, Motion& motion) {
    motion.clear();
    int handle = -1;
    if (!openFile(path, &handle)) return;
    readMotionKeys(handle, readFileHeader(handle), motion);
    archive->close(handle);
    motion.setEndBehavior(2);
}

std::unique_ptr<Motion> readMotionFile(const char* path) { return std::make_unique<Motion>(path); }

std::unique_ptr<Envelope> readEnvelopeBlock(int handle) {
    auto envelope = std::make_unique<Envelope>();
    fillEnvelopeFromBlock(handle, *envelope);
    return envelope;
}

void readEnvelopeBlockInto(int handle, Envelope& envelope) {
    fillEnvelopeFromBlock(handle, envelope);
    envelope.dumpToLog();
}

void readMotionBlock(int handle, Motion& motion) {
    motion.clear();
    if (!archive) return;
    skipWord(handle);
    readCount(handle);
    readMotionKeys(handle, readCount(handle), motion);
    skipWord(handle);
    motion.setEndBehavior(readCount(handle));
}

std::unique_ptr<Envelope> readEnvelopeProperty(int handle) {
    if (!archive) return std::make_unique<Envelope>();
    char word[256];
    archive->readWord(handle, word, sizeof word);
    if (std::strcmp(word, "(envelope)") == 0) return readEnvelopeBlock(handle);
    float v = 0;
    std::sscanf(word, "%f", &v);
    auto envelope = std::make_unique<Envelope>();
    envelope->makeConstant(v);
    return envelope;
}
