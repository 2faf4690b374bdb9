/*
 * Encodes the show's objects, scenes and soundtrack into packs keyed by archive path, then merges
 * them with the pictures and curves.
 */
#include "tools/content/production.h"

#include "tools/content/soundtrack.h"

#include <future>

ContentPack buildSoundtrack() {
    ContentPack pack;
    pack.add("quorvel.mp3", buildSoundtrackMp3());
    return pack;
}

ContentPack buildScenes() {
    ContentPack pack;
    for (const NamedScene& s : productionScenes()) pack.add(s.path, toBytes(writeLws(s.scene)));
    return pack;
}

ContentPack buildObjects() {
    ContentPack pack;
    for (const NamedObject& o : productionObjects()) pack.add(o.path, writeLwob(o.object));
    return pack;
}

ContentPack buildProduction() {
    // Without the explicit policy, the work could be deferred until get() and run after the
    // drawing.
    auto music = std::async(std::launch::async, buildSoundtrack);
    ContentPack pack = buildPictures();
    pack.merge(buildCurves());
    pack.merge(buildObjects());
    pack.merge(buildScenes());
    // Blocks until the soundtrack is finished and rethrows any exception from its thread.
    pack.merge(music.get());
    return pack;
}
