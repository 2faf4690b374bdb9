#include "anim/curve_reader.h"

#include "platform/archive.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

float finiteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }
double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

namespace {

int readNumber(int handle, float* value) {
    const int status = archive->readFloat(handle, value);
    *value = finiteOrZero(*value);
    return status;
}

int readNumber(int handle, double* value) {
    const int status = archive->readDouble(handle, value);
    *value = finiteOrZero(*value);
    return status;
}

struct KeyTail {
    int frame = 0, linear = 0;
    double tens = 0, cont = 0, bias = 0;
};

// False when the file ends before the tail's last token: the key is not in the file.
bool readKeyTail(int handle, KeyTail& t) {
    archive->readInt(handle, &t.frame);
    archive->readInt(handle, &t.linear);
    readNumber(handle, &t.tens);
    readNumber(handle, &t.cont);
    if (archive->atEnd(handle)) return false;
    readNumber(handle, &t.bias);
    return true;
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

// A count larger than the keys written must not invent keys: the keys stop where the file
// ends, or where a word stands in place of a key's first value. In a scene block that word
// is the one that closes the block, and it has been read.
enum class KeysEnd { Counted, FileEnd, ClosingWord };

// The first value of a key; FileEnd or ClosingWord when there is no key to read.
KeysEnd readFirstValue(int handle, float* value) {
    if (archive->atEnd(handle)) return KeysEnd::FileEnd;
    return readNumber(handle, value) == 0 ? KeysEnd::Counted : KeysEnd::ClosingWord;
}

template <class Key>
void setTiming(Key& key, const KeyTail& t) {
    key.tens = t.tens;
    key.cont = t.cont;
    key.bias = t.bias;
    key.linear = t.linear;
    key.frame = t.frame;
}

// Keys are gathered first and the curve then gets exactly the slots they fill, so a key
// count far beyond the keys written costs nothing: a file of many such blocks loads in time
// and memory proportional to its size.
KeysEnd readEnvelopeKeys(int handle, int count, Envelope& envelope) {
    envelope.clear();
    std::vector<EnvelopeKey> keys;
    KeysEnd end = KeysEnd::Counted;
    for (int i = 0; i < count; ++i) {
        EnvelopeKey k;
        if ((end = readFirstValue(handle, &k.value)) != KeysEnd::Counted) break;
        KeyTail t;
        if (!readKeyTail(handle, t)) {
            end = KeysEnd::FileEnd;
            break;
        }
        setTiming(k, t);
        keys.push_back(k);
    }
    envelope.reserveKeys(static_cast<int>(keys.size()));
    for (const EnvelopeKey& k : keys) envelope.addKey(k.value, k.tens, k.cont, k.bias, k.linear, k.frame);
    return end;
}

KeysEnd readMotionKeys(int handle, int count, Motion& motion) {
    motion.clear();
    std::vector<MotionKey> keys;
    KeysEnd end = KeysEnd::Counted;
    for (int i = 0; i < count; ++i) {
        MotionKey k;
        if ((end = readFirstValue(handle, &k.values[0])) != KeysEnd::Counted) break;
        for (int c = 1; c < motionChannelCount; ++c) readNumber(handle, &k.values[c]);
        k.values[2] = -k.values[2];
        KeyTail t;
        if (!readKeyTail(handle, t)) {
            end = KeysEnd::FileEnd;
            break;
        }
        setTiming(k, t);
        keys.push_back(k);
    }
    motion.reserveKeys(static_cast<int>(keys.size()));
    for (const MotionKey& k : keys) motion.addKey(k.values, k.tens, k.cont, k.bias, k.linear, k.frame);
    return end;
}

// Signature, two ignored integers, the key count: the header of both file forms. A file
// whose first word is not the form's signature is not a curve of that form and gives no
// keys; -1 then.
int readFileHeader(int handle, const char* signature) {
    char word[256];
    archive->readWord(handle, word, sizeof word);
    if (std::strcmp(word, signature) != 0) return -1;
    readCount(handle);
    readCount(handle);
    return readCount(handle);
}

// Names a curve file whose keys could not all be read, once, as pictures and objects are
// named: the file ended before the keys its header counts, or a word stands where a key
// should begin.
void reportKeysEnd(const char* path, KeysEnd end) {
    if (end == KeysEnd::FileEnd) archive->refuse(path, "cut short");
    if (end == KeysEnd::ClosingWord) archive->refuse(path, "holds a word where a key should be");
}

bool openFile(const char* path, int* handle) { return archive && path && archive->open(path, handle) == 0; }

// A block is whole when the file still holds its last word, the end behaviour.
bool fillEnvelopeFromBlock(int handle, Envelope& envelope) {
    envelope.clear();
    if (!archive) return false;
    readCount(handle);
    if (readEnvelopeKeys(handle, readCount(handle), envelope) != KeysEnd::ClosingWord) skipWord(handle);
    const bool whole = !archive->atEnd(handle);
    envelope.setEndBehavior(readCount(handle));
    return whole;
}

}  // namespace

std::unique_ptr<Envelope> readEnvelopeFile(const char* path) {
    auto envelope = std::make_unique<Envelope>();
    int handle = -1;
    if (!openFile(path, &handle)) return envelope;
    const int count = readFileHeader(handle, "LWEN");
    if (count < 0)
        archive->refuse(path, "not a LightWave envelope");
    else
        reportKeysEnd(path, readEnvelopeKeys(handle, count, *envelope));
    archive->close(handle);
    envelope->setEndBehavior(2);
    return envelope;
}

void readMotionFileInto(const char* path, Motion& motion) {
    motion.clear();
    int handle = -1;
    if (!openFile(path, &handle)) return;
    const int count = readFileHeader(handle, "LWMO");
    if (count < 0)
        archive->refuse(path, "not a LightWave motion");
    else
        reportKeysEnd(path, readMotionKeys(handle, count, motion));
    archive->close(handle);
    motion.setEndBehavior(2);
}

std::unique_ptr<Motion> readMotionFile(const char* path) { return std::make_unique<Motion>(path); }

std::unique_ptr<Envelope> readEnvelopeBlock(int handle, bool* whole) {
    auto envelope = std::make_unique<Envelope>();
    const bool complete = fillEnvelopeFromBlock(handle, *envelope);
    if (whole) *whole = complete;
    return envelope;
}

bool readEnvelopeBlockInto(int handle, Envelope& envelope) {
    const bool whole = fillEnvelopeFromBlock(handle, envelope);
    envelope.dumpToLog();
    return whole;
}

bool readMotionBlock(int handle, Motion& motion) {
    motion.clear();
    if (!archive) return false;
    skipWord(handle);
    readCount(handle);
    if (readMotionKeys(handle, readCount(handle), motion) != KeysEnd::ClosingWord) skipWord(handle);
    const bool whole = !archive->atEnd(handle);
    motion.setEndBehavior(readCount(handle));
    return whole;
}

std::unique_ptr<Envelope> readEnvelopeProperty(int handle, bool* whole) {
    if (whole) *whole = false;
    if (!archive) return std::make_unique<Envelope>();
    if (whole) *whole = !archive->atEnd(handle);
    char word[256];
    archive->readWord(handle, word, sizeof word);
    if (std::strcmp(word, "(envelope)") == 0) return readEnvelopeBlock(handle, whole);
    float v = 0;
    std::sscanf(word, "%f", &v);
    auto envelope = std::make_unique<Envelope>();
    envelope->makeConstant(finiteOrZero(v));
    return envelope;
}
