// Every object the content builder writes for the show loads with the counts its model
// intends: surfaces, triangles and points per surface, particles, the box, and the picture
// each textured channel asks for.

#include "tests/lwo/lwo_test_support.h"
#include "tests/lwo/show_object_models.h"

#include <algorithm>

namespace {

TEST_F(ObjectFiles, EveryShowObjectLoadsWithItsIntendedCounts) {
    const std::vector<ShowObjectModel> models = showObjectModels();
    ASSERT_FALSE(models.empty());
    for (const ShowObjectModel& model : models) {
        SCOPED_TRACE(model.path);
        auto mesh = loadBytes(model.bytes, model.path);
        EXPECT_FLOAT_EQ(mesh->bounds.minimum.x, model.minimum[0]);
        EXPECT_FLOAT_EQ(mesh->bounds.minimum.y, model.minimum[1]);
        EXPECT_FLOAT_EQ(mesh->bounds.minimum.z, model.minimum[2]);
        EXPECT_FLOAT_EQ(mesh->bounds.maximum.x, model.maximum[0]);
        EXPECT_FLOAT_EQ(mesh->bounds.maximum.y, model.maximum[1]);
        EXPECT_FLOAT_EQ(mesh->bounds.maximum.z, model.maximum[2]);

        if (model.particles > 0) {
            ASSERT_EQ(mesh->surfaceCount, 1);
            const Surface& s = *mesh->surfaces[0];
            EXPECT_EQ(s.pointSprites, 1);
            EXPECT_EQ(s.base.vertexCount, model.points);
            EXPECT_EQ(s.spriteCorners.size(), 12u * static_cast<std::size_t>(model.points));
            continue;
        }

        ASSERT_EQ(mesh->surfaceCount, static_cast<int>(model.surfaces.size()));
        int total = 0;
        for (std::size_t i = 0; i < model.surfaces.size(); ++i) {
            const ShowSurfaceModel& want = model.surfaces[i];
            SCOPED_TRACE(want.name);
            const Surface& s = *mesh->surfaces[i];
            EXPECT_EQ(s.name, want.name);
            EXPECT_EQ(s.base.triangleCount, want.triangles);
            // A surface without triangles keeps one vertex.
            EXPECT_EQ(s.base.vertexCount, want.points.empty() ? 1 : static_cast<int>(want.points.size()));
            for (const auto& [channel, picture] : want.pictures) {
                EXPECT_EQ(s.textureFiles[channel], picture) << "channel " << channel;
                EXPECT_TRUE(s.flags & channelFlag(channel)) << "channel " << channel;
            }
            if (!want.reflectionImage.empty()) {
                EXPECT_EQ(s.textureFiles[ReflectionImageChannel], want.reflectionImage);
                EXPECT_TRUE(s.flags & HasReflectionImage);
            }
            total += s.base.triangleCount;
        }
        EXPECT_EQ(total, model.triangles);
    }
}


// A cylindrical map's heading jumps by a whole turn at its seam. A face whose points lie on
// both sides of the jump gets every repeat of the picture squeezed into it (a zigzag of
// squashed stripes), so the show's ringed objects keep the seam between faces: across any
// one face the colour coordinates span less than half a repeat.
TEST_F(ObjectFiles, CylindricalStripesNeverSqueezeIntoOneFace) {
    const struct {
        const char* path;
        const char* surface;
    } cases[] = {
        {"objects/arch_ring.lwo", "ArchBand"},
        {"objects/planet_ring.lwo", "RingBand"},
    };
    const std::vector<ShowObjectModel> models = showObjectModels();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto model = std::find_if(models.begin(), models.end(), [&](const ShowObjectModel& m) { return m.path == c.path; });
        ASSERT_NE(model, models.end());
        auto mesh = loadBytes(model->bytes, model->path);
        const Surface* surface = nullptr;
        for (const auto& s : mesh->surfaces)
            if (s->name == c.surface) surface = s.get();
        ASSERT_NE(surface, nullptr);
        const VertexStream& stream = surface->base;
        const float* st = stream.texCoords[ColorChannel];
        ASSERT_NE(st, nullptr);
        ASSERT_GT(stream.triangleCount, 0);
        float widest = 0;
        for (int t = 0; t < stream.triangleCount; ++t) {
            float lo = 1e9f, hi = -1e9f;
            for (int k = 0; k < 3; ++k) {
                const float s = st[2 * stream.indices[static_cast<std::size_t>(3 * t + k)]];
                lo = std::min(lo, s);
                hi = std::max(hi, s);
            }
            widest = std::max(widest, hi - lo);
        }
        EXPECT_LT(widest, 0.5f);
    }
}

}  // namespace
