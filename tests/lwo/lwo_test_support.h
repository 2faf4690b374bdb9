#pragma once
// Shared fixture of the object tests: an archive on a temporary folder as the program's
// archive, and texture requests recorded instead of built.

#include "lwo/mesh.h"
#include "lwo/surface_reader.h"
#include "platform/archive.h"
#include "tests/lwo/lwob_bytes.h"
#include "tests/lwo/stand_in_texture.h"
#include "tests/support/temp_dir.h"
#include "texture/texture_desc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

struct RecordedRequest {
    TextureDesc desc;
    Texture* returned;
};

inline std::vector<RecordedRequest>& recordedRequests() {
    static std::vector<RecordedRequest> requests;
    return requests;
}

// Distinct textures for recorded requests; they own no GL object.
inline Texture* fakeTexture(std::size_t i) { return standInTexture(i); }

class ObjectFiles : public ::testing::Test {
protected:
    void SetUp() override {
        previousArchive_ = archive;
        archive = &archive_;
        previousSource_ = surfaceTextureSource;
        recordedRequests().clear();
        surfaceTextureSource = [](const TextureDesc& desc) {
            Texture* t = fakeTexture(recordedRequests().size());
            recordedRequests().push_back({desc, t});
            return t;
        };
    }
    void TearDown() override {
        archive = previousArchive_;
        surfaceTextureSource = previousSource_;
    }

    std::unique_ptr<Mesh> loadBytes(const std::string& bytes, const std::string& name = "objects/test.lwo") {
        dir_.write(name, bytes);
        EXPECT_EQ(archive_.mount(dir_.path().c_str()), 0);
        return std::make_unique<Mesh>(name.c_str());
    }
    std::unique_ptr<Mesh> load(const LwobBytes& chunks) { return loadBytes(lwobFile(chunks)); }
    const std::vector<RecordedRequest>& requests() const { return recordedRequests(); }

    TempDir dir_;
    Archive archive_;

private:
    Archive* previousArchive_ = nullptr;
    SurfaceTextureSource previousSource_ = nullptr;
};

// Positions and indices of a stream as plain vectors, for comparisons.
inline std::vector<float> positionsOf(const VertexStream& s) {
    return s.positions ? std::vector<float>(s.positions, s.positions + 3 * s.vertexCount) : std::vector<float>{};
}
inline std::vector<int> indicesOf(const VertexStream& s) { return std::vector<int>(s.indices.begin(), s.indices.end()); }
