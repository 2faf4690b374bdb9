// Texture requests as cache keys, and the cache handing out one texture per distinct request.

#include "texture/texture_cache.h"

#include "platform/settings.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/render_state.h"
#include "tests/support/gl_context.h"
#include "tests/texture/picture_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

// The filters are read from the global renderSettings at the moment a TextureDesc is constructed,
// so two descs built with no other change can differ and then count as different requests.
TEST(TextureDesc, DefaultsFollowTheRenderSettingsOfTheMoment) {
    TextureDesc plain;
    EXPECT_EQ(plain.kind, TextureDesc::Picture);
    EXPECT_EQ(plain.fileKind, TextureDesc::ByExtension);
    EXPECT_EQ(plain.alphaMode, 0);
    EXPECT_FALSE(plain.fileName);
    EXPECT_FALSE(plain.maskFileName);
    EXPECT_EQ(plain.minFilter, static_cast<GLenum>(GL_LINEAR_MIPMAP_LINEAR));
    EXPECT_EQ(plain.magFilter, static_cast<GLenum>(GL_LINEAR));
    EXPECT_EQ(plain.wrapS, static_cast<GLenum>(GL_REPEAT));
    EXPECT_EQ(plain.params, (std::array<float, 5>{1, 1, 1, 1, 1}));

    // The globals are changed only around the construction of "later" and put back before the
    // checks. That "later" still holds GL_NEAREST afterwards shows that the values are taken at
    // construction, not looked up on use, and the reset keeps the change out of the tests that
    // follow.
    renderSettings.minFilter = GL_NEAREST;
    renderSettings.magFilter = GL_NEAREST;
    TextureDesc later;
    renderSettings = RenderSettings();
    EXPECT_EQ(later.minFilter, static_cast<GLenum>(GL_NEAREST));
    EXPECT_EQ(later.magFilter, static_cast<GLenum>(GL_NEAREST));
    EXPECT_FALSE(later == plain);
}

// Each entry changes one field on a fresh copy of base, so a failed check points to exactly that
// field being left out of the comparison. A field added to the key needs an entry here.
TEST(TextureDesc, EveryKeyFieldButTheCubeSizeTellsRequestsApart) {
    TextureDesc base;
    base.fileName = "textures/bloby.jpg";
    // The text is only the label printed on failure. An absent fileName and an empty one are
    // separate entries because each must differ from a real name.
    const std::pair<const char*, std::function<void(TextureDesc&)>> differences[] = {
        {"kind", [](TextureDesc& d) { d.kind = 3; }},
        {"fileKind", [](TextureDesc& d) { d.fileKind = 2; }},
        {"maskFileKind", [](TextureDesc& d) { d.maskFileKind = 1; }},
        {"alphaMode", [](TextureDesc& d) { d.alphaMode = 4; }},
        {"invertColors", [](TextureDesc& d) { d.invertColors = 1; }},
        {"fileName case", [](TextureDesc& d) { d.fileName = "textures/Bloby.jpg"; }},
        {"no fileName", [](TextureDesc& d) { d.fileName.reset(); }},
        {"empty fileName", [](TextureDesc& d) { d.fileName = ""; }},
        {"maskFileName set", [](TextureDesc& d) { d.maskFileName = "textures/mask.jpg"; }},
        {"minFilter", [](TextureDesc& d) { d.minFilter = GL_NEAREST; }},
        {"magFilter", [](TextureDesc& d) { d.magFilter = GL_NEAREST; }},
        {"wrapS", [](TextureDesc& d) { d.wrapS = GL_CLAMP; }},
        {"wrapT", [](TextureDesc& d) { d.wrapT = GL_CLAMP; }},
        {"first parameter", [](TextureDesc& d) { d.params[0] = 0.5f; }},
        {"fifth parameter", [](TextureDesc& d) { d.params[4] = 0.0f; }},
        {"a face", [](TextureDesc& d) { d.faceFileNames[5] = "sky.jpg"; }},
    };
    for (const auto& [what, change] : differences) {
        TextureDesc other = base;
        change(other);
        EXPECT_FALSE(other == base) << what;
    }
    // The size of a cube map is left out of the comparison on purpose;
    // NormaliserRequestsOfAnotherSizeGetTheFirstOne shows what that means for the cache.
    TextureDesc sized = base;
    sized.cubeSize = 128;
    EXPECT_TRUE(sized == base);
}

namespace {

// Gives each test a fresh GL context, two pictures and an empty cache. Members are destroyed in
// reverse order of declaration, so the cache goes first and the context last.
class TextureCacheTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test touches GL without a
    // context. The extensions are loaded after the context check, and the shared render state goes
    // back to its defaults because it would otherwise carry over from the previous test's context.
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        loadGlExtensions();
        *renderState = RenderState();
        files.write("textures/bloby.jpg", fixtures::jpeg(fixtures::gradientRgb(16, 16), 16, 16, 3));
        // Both files hold the same picture and their names differ only in one capital letter, so a
        // separate texture for the second can only come from the name, not from the contents.
        files.write("textures/Bloby.jpg", fixtures::jpeg(fixtures::gradientRgb(16, 16), 16, 16, 3));
    }

    TestGlContext gl{64, 64};
    fixtures::TestArchive files;
    TextureCache cache;
};

}  // namespace

// Shows that sharing is decided by the value of the request, whether it comes as a plain name or
// as a desc filled in by hand.
TEST_F(TextureCacheTest, EqualRequestsShareOneTexture) {
    Texture* first = cache.get("textures/bloby.jpg");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->glName, 0u);
    {
        TextureDesc desc;  // the caller's request and its texts may go away; the cache kept its copy
        std::string name = "textures/bloby.jpg";
        desc.fileName = name;
        EXPECT_EQ(cache.get(desc), first);
    }
    EXPECT_EQ(cache.get("textures/bloby.jpg"), first);
    Texture* capital = cache.get("textures/Bloby.jpg");
    EXPECT_NE(capital, first);
    EXPECT_NE(capital->glName, first->glName);
    // The mask names the same file as the picture, so this request differs from the first one only
    // in having a mask at all.
    TextureDesc masked;
    masked.fileName = "textures/bloby.jpg";
    masked.maskFileName = "textures/bloby.jpg";
    EXPECT_NE(cache.get(masked), first);
    // Three distinct requests were made: the plain name, the capital one and the masked one. The
    // two repeats of the plain name added nothing.
    EXPECT_EQ(cache.cachedCount(), 3);
}

// A true third argument asks for a texture outside the cache. Such a texture is counted in
// uncachedCount, is not shared even with an identical uncached request, and does not replace the
// cached one, as the last lookup confirms.
TEST_F(TextureCacheTest, UncachedRequestsAlwaysBuildAndLeaveTheCacheAlone) {
    Texture* cached = cache.get("textures/bloby.jpg");
    Texture* a = cache.get("textures/bloby.jpg", 0, true);
    Texture* b = cache.get("textures/bloby.jpg", 0, true);
    EXPECT_NE(a, cached);
    EXPECT_NE(a, b);
    EXPECT_NE(a->glName, 0u);
    EXPECT_EQ(cache.cachedCount(), 1);
    EXPECT_EQ(cache.uncachedCount(), 2);
    EXPECT_EQ(cache.get("textures/bloby.jpg"), cached);
}

// A failed load still gives a usable pointer, and glName 0 is the sign of failure, so callers have
// to look at glName rather than test for null.
TEST_F(TextureCacheTest, AMissingPictureIsRememberedAsAnEmptyTexture) {
    Texture* missing = cache.get("textures/later.jpg");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->glName, 0u);
    // The file appearing afterwards changes nothing: the request is not tried again.
    files.write("textures/later.jpg", fixtures::jpeg(fixtures::gradientRgb(8, 8), 8, 8, 3));
    EXPECT_EQ(cache.get("textures/later.jpg"), missing);
    EXPECT_EQ(missing->glName, 0u);
}

// Since cubeSize is no part of the key, the request for 128 finds the entry built for 64 and gets
// the smaller cube. Whichever size is asked for first decides the size for all later requests.
TEST_F(TextureCacheTest, NormaliserRequestsOfAnotherSizeGetTheFirstOne) {
    TextureDesc small;
    small.kind = TextureDesc::NormalizerCubeMap;
    small.cubeSize = 64;
    TextureDesc large = small;
    large.cubeSize = 128;
    Texture* first = cache.get(small);
    EXPECT_EQ(cache.get(large), first);
    // Asking GL for the width of level 0 of one face checks the texture that was really made, not
    // just that the two pointers are equal.
    glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, first->glName);
    GLint edge = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB, 0, GL_TEXTURE_WIDTH, &edge);
    EXPECT_EQ(edge, 64);
}

// Covers one cached and one uncached texture, because release has to delete both sorts and bring
// both counts to zero.
TEST_F(TextureCacheTest, ReleaseDeletesEveryTextureItBuiltAndEmptiesTheCache) {
    Texture* cached = cache.get("textures/bloby.jpg");
    // The GL names are copied out first, so the checks after release don't have to read the
    // Texture objects.
    const GLuint names[2] = {cached->glName, cache.get("textures/bloby.jpg", 0, true)->glName};
    ASSERT_TRUE(glIsTexture(names[0]) && glIsTexture(names[1]));
    cache.release();
    EXPECT_FALSE(glIsTexture(names[0]));
    EXPECT_FALSE(glIsTexture(names[1]));
    EXPECT_EQ(cache.cachedCount(), 0);
    EXPECT_EQ(cache.uncachedCount(), 0);
    // The request is built anew, not answered with the released texture.
    EXPECT_NE(cache.get("textures/bloby.jpg")->glName, 0u);
    EXPECT_EQ(cache.cachedCount(), 1);
}

// The global cache is destroyed at exit, after the context: its destructor must not call GL.
TEST_F(TextureCacheTest, DestroyingTheCacheLeavesGlAlone) {
    // The name is kept outside the scope of the local cache, so it can still be checked once the
    // cache is gone. As the cache leaves the texture alive, the test deletes it itself.
    GLuint name = 0;
    {
        TextureCache local;
        name = local.get("textures/bloby.jpg")->glName;
        ASSERT_TRUE(glIsTexture(name));
    }
    EXPECT_TRUE(glIsTexture(name));
    glDeleteTextures(1, &name);
}

// Requests are found by hash: a production naming many different missing pictures builds in
// time in proportion to them (comparing each new request with every earlier one took minutes
// at this size). Equal requests still share one texture, in the order first asked for.
TEST_F(TextureCacheTest, ManyDistinctRequestsEachGetOneTexture) {
    constexpr int count = 200000;
    const auto name = [](int i) { return "textures/missing" + std::to_string(i) + ".jpg"; };
    std::vector<Texture*> first;
    // The string made by name(i) lives only until the end of this statement, so the cache can't
    // rely on the caller's text for its later lookups.
    for (int i = 0; i < count; ++i) first.push_back(cache.get(name(i).c_str(), 7));  // kind 7 reads nothing
    EXPECT_EQ(cache.cachedCount(), count);
    // A set drops duplicates, so its size equals count only if no two different requests were
    // given the same texture.
    EXPECT_EQ(std::set<Texture*>(first.begin(), first.end()).size(), static_cast<std::size_t>(count));
    // Every 997th name is asked for again, from 0 up to 199400, which makes 201 repeats spread
    // over the whole range. Each must find its first texture, and the count must not grow.
    for (int i = 0; i < count; i += 997) EXPECT_EQ(cache.get(name(i).c_str(), 7), first[static_cast<std::size_t>(i)]);
    EXPECT_EQ(cache.cachedCount(), count);
}

// 0.0f and -0.0f compare equal though their sign bits differ. Equal requests must also hash
// equally: a hash taken over the raw bytes would file these two apart and build the texture twice.
TEST_F(TextureCacheTest, RequestsThatCompareEqualShareATextureWhateverTheirBits) {
    TextureDesc positive;
    positive.fileName = "textures/bloby.jpg";
    positive.params[0] = 0.0f;
    TextureDesc negative = positive;
    negative.params[0] = -0.0f;
    // The order in which the two arguments are evaluated is not fixed, but either way the first
    // call builds the texture and the second must find it.
    EXPECT_EQ(cache.get(negative), cache.get(positive));
    TextureDesc other = positive;
    other.params[0] = 0.5f;
    EXPECT_NE(cache.get(other), cache.get(positive));
    // Two entries remain: one shared by both zeros and one for 0.5.
    EXPECT_EQ(cache.cachedCount(), 2);
}
