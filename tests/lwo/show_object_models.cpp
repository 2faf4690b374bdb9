/*
 * Builds the expected results for the production objects: every object is written to bytes and
 * also reduced to counts, bounds and surface pictures. Both come from the same in-memory object,
 * so a reader's result for the bytes can be held against the numbers. Surfaces are built before
 * polygons are visited, because each polygon adds its triangles and points to a surface already in
 * the list.
 */
#include "tests/lwo/show_object_models.h"

#include "tools/content/lwob_writer.h"
#include "tools/content/production.h"

#include <algorithm>
#include <map>

namespace {

// Channel numbers of the object reader: colour 0, specular 1, luminosity 2, diffuse 3,
// bump 4, reflection 6, transparency 7.
int channelOf(LwChannel c) {
    switch (c) {
    case LwChannel::Color: return 0;
    case LwChannel::Specular: return 1;
    case LwChannel::Luminosity: return 2;
    case LwChannel::Diffuse: return 3;
    case LwChannel::Bump: return 4;
    case LwChannel::Reflection: return 6;
    case LwChannel::Transparency: return 7;
    }
    return -1;
}

// Keeps what follows the last backslash: "Images\brick.jpg" becomes "textures/brick.jpg". A name
// without a backslash is kept whole.
std::string archivePicture(const std::string& written) {
    const std::size_t slash = written.find_last_of('\\');
    return "textures/" + (slash == std::string::npos ? written : written.substr(slash + 1));
}

bool knownProjection(const std::string& p) {
    return p == "Planar Image Map" || p == "Cylindrical Image Map" || p == "Spherical Image Map";
}

}  // namespace

std::vector<ShowObjectModel> showObjectModels() {
    std::vector<ShowObjectModel> models;
    for (const NamedObject& named : productionObjects()) {
        const LwObject& o = named.object;
        ShowObjectModel m;
        m.path = named.path;
        const Bytes bytes = writeLwob(o);
        m.bytes.assign(bytes.begin(), bytes.end());
        m.points = static_cast<int>(o.points.size());
        const LwCounts counts = countPolygons(o);
        m.particles = counts.particles;
        m.triangles = counts.triangles;
        for (std::size_t i = 0; i < o.points.size(); ++i)
            for (int k = 0; k < 3; ++k) {
                const float v = k == 2 ? -o.points[i][k] : o.points[i][k];
                // The first point seeds both bounds, or the initial 0 would stay inside every box.
                // An object without points keeps zeros.
                m.minimum[k] = i == 0 ? v : std::min(m.minimum[k], v);
                m.maximum[k] = i == 0 ? v : std::max(m.maximum[k], v);
            }
        for (const LwSurface& s : o.surfaces) {
            ShowSurfaceModel sm;
            sm.name = s.name;
            std::map<int, const LwTextureLayer*> last;
            // Later layers overwrite earlier ones, and the map's order sorts the pictures by
            // channel number.
            for (const LwTextureLayer& l : s.layers) last[channelOf(l.channel)] = &l;
            for (auto [channel, l] : last) {
                // The last layer decides alone: if it has no picture, an earlier one is not used
                // instead. Channel 1 passes with any projection.
                if (channel == 7 || l->image.empty()) continue;
                if (channel == 1 || knownProjection(l->projection)) sm.pictures.push_back({channel, archivePicture(l->image)});
            }
            sm.reflectionImage = s.reflectionImage;
            m.surfaces.push_back(sm);
        }
        for (const LwPolygon& p : o.polygons) {
            // Surface numbers start at 1, hence the minus one below; points and lines have no
            // triangles.
            if (p.points.size() < 3 || p.surface < 1 || p.surface > static_cast<int>(m.surfaces.size())) continue;
            ShowSurfaceModel& sm = m.surfaces[static_cast<std::size_t>(p.surface - 1)];
            // A polygon of n points counts as n − 2 triangles, so a quad adds 2.
            sm.triangles += static_cast<int>(p.points.size()) - 2;
            sm.points.insert(p.points.begin(), p.points.end());
        }
        models.push_back(std::move(m));
    }
    return models;
}
