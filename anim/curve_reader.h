#pragma once
// The four LightWave 5 text forms of keyed curves, read token by token through the archive:
// envelope files (".env"), motion files (".mot"), and the envelope and motion blocks of
// scene files. Every key ends with frame, linear flag, tension, continuity and bias; a
// motion key's position z is negated as it is read (LightWave's z points the other way).
// Keys are added in file order and trusted as they are, but a key count larger than the
// keys written adds no keys of its own: reading stops at the end of the file or at a word
// where a key should begin (in a scene block, the word that closes the block).

#include "anim/envelope.h"
#include "anim/motion.h"

#include <memory>

// A file that cannot be opened gives a curve without keys. Both file forms repeat
// (end behaviour 2) whatever the file says. A file that does not begin with its form's
// signature ("LWEN", "LWMO") gives no keys; it, and a file that ends before the keys its
// header counts or holds a word where a key should begin, is refused through the archive
// (named once where unreadable files are reported); the keys read before stay.
std::unique_ptr<Envelope> readEnvelopeFile(const char* path);
std::unique_ptr<Motion> readMotionFile(const char* path);
void readMotionFileInto(const char* path, Motion& motion);

// The block that follows a property value "(envelope)" in an open scene file: channel
// count, key count, keys, a word, the end behaviour. The block readers tell (in whole, or
// by their result) whether the file still held the block's last word: false for a block
// cut short by the end of the file.
std::unique_ptr<Envelope> readEnvelopeBlock(int handle, bool* whole = nullptr);
// The same into an existing envelope, which is cleared first and written to the debug log
// once read.
bool readEnvelopeBlockInto(int handle, Envelope& envelope);

// The block after "ObjectMotion", "LightMotion" or "CameraMotion": a name, channel count,
// key count, keys, a word, the end behaviour.
bool readMotionBlock(int handle, Motion& motion);

// How the readers of scene and curve text take a number: one that is not finite ("nan",
// "inf", 1e39) is refused like a word that is not a number and reads as 0, so no item is
// moved or lit by infinities or NaN from a file.
float finiteOrZero(float v);
double finiteOrZero(double v);

// A property that may carry an envelope: the next word is either "(envelope)", followed by
// an envelope block, or a number, which becomes a constant envelope. whole: false when the
// file ended before the value or inside its block.
std::unique_ptr<Envelope> readEnvelopeProperty(int handle, bool* whole = nullptr);
