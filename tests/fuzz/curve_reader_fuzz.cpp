// Feeds any text to the four curve forms: envelope file, motion file, and the envelope and
// motion blocks of a scene file (with the property form around the envelope block), then
// evaluates what they built at times inside, between and far beyond the keys.

#include "anim/curve_reader.h"
#include "platform/archive.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path folder() {
    static const std::filesystem::path path = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "quorvel-curve-fuzz-XXXXXX").string();
        return std::filesystem::path(mkdtemp(tmpl.data()));
    }();
    return path;
}

const double times[] = {-1e9, -30.5, -1, 0, 0.25, 1, 7.5, 29.9999, 30, 31, 1000.125, 1e7, 1e300};

void exercise(Envelope& e) {
    for (double t : times) e.evaluate(t);
    Envelope copy;
    copy.copyFrom(e);
    copy.evaluate(12.0);
}

void exercise(Motion& m) {
    for (double t : times) m.evaluate(t);
    Motion copy;
    copy.copyFrom(m);
    copy.evaluate(12.0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Archive fuzzArchive;
    static const bool mounted = fuzzArchive.mount(folder().c_str()) == 0;
    if (!mounted) return 0;
    {
        std::ofstream out(folder() / "curve.txt", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    archive = &fuzzArchive;

    exercise(*readEnvelopeFile("curve.txt"));
    Motion fromFile("curve.txt");
    exercise(fromFile);

    int handle = -1;
    if (fuzzArchive.open("curve.txt", &handle) != 0) return 0;
    exercise(*readEnvelopeBlock(handle));
    Motion block;
    readMotionBlock(handle, block);
    exercise(block);
    exercise(*readEnvelopeProperty(handle));
    Envelope into;
    readEnvelopeBlockInto(handle, into);
    exercise(into);
    fuzzArchive.close(handle);
    return 0;
}
