#pragma once
// Reads a LightWave scene file (".lws") from the archive into a Scene: the subset of the
// LightWave 5 scene language the show uses, token by token. Everything else in the file is
// skipped one word at a time, so an ignored keyword's values are skipped as words too.

#include <string>

class Scene;

// The reader's token buffer: longer words are cut to its size less one, and so is an object
// path after rewriting.
constexpr int sceneWordBytes = 256;

// Fills the scene from the file and completes it with finishLoad. A file that cannot be
// opened, or holds bytes no scene text holds (NUL, other control characters), leaves the
// scene as it is and finishLoad is not run. A file is named through the archive's refuse
// (once, where unreadable files are reported) when it is no scene, ends inside an item or
// has no camera, whose absence leaves the scene undrawn; what it holds is still read.
void readScene(Scene& scene, const char* path);

// The archive path of a "LoadObject" word: what follows the last backslash, behind
// "objects/". Forward slashes are kept as they are.
std::string objectArchivePath(const char* word);
