// quorvel-content: writes the production's archive (data.vfs) or, with --out, the same
// files into a plain folder; with --icon, only the program's icon.

#include "tools/content/icon.h"
#include "tools/content/production.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>

int main(int argc, char** argv) {
    CLI::App app{"Builds the Quorvel production archive"};
    std::string archive = "data.vfs";
    std::string folder;
    bool quiet = false;
    bool timing = false;
    std::string icon;
    int iconSize = 256;
    app.add_option("--archive", archive, "Zip archive to write")->capture_default_str();
    app.add_option("--out", folder, "Write the files into this folder instead of an archive");
    app.add_flag("-q,--quiet", quiet, "Print nothing on success");
    app.add_flag("--timing", timing, "Build the parts one after another and print the time each takes");
    auto* iconOption = app.add_option("--icon", icon, "Write only the program's icon, a PNG, to this file");
    // Sizes from 16 to 1024 are accepted, both ends included; giving a size without --icon is a
    // parsing error.
    app.add_option("--icon-size", iconSize, "The icon's width and height in pixels")
        ->check(CLI::Range(16, 1024))
        ->capture_default_str()
        ->needs(iconOption);
    // The macro returns from main itself, both on bad arguments and after --help, so nothing below
    // runs then.
    CLI11_PARSE(app, argc, argv);

    // Icon mode returns from both of its branches, so the production is not built and --archive
    // and --out have no effect.
    if (!icon.empty()) {
        try {
            const Bytes png = iconPng(iconSize);
            std::ofstream out(icon, std::ios::binary);
            out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
            // Stream errors stick: a failed open makes the write do nothing and leaves the stream
            // failed, so this one test after the flush covers opening, writing and flushing.
            if (!out.flush()) throw std::runtime_error("cannot write " + icon);
            if (!quiet) std::printf("quorvel-content: %dx%d icon written to %s\n", iconSize, iconSize, icon.c_str());
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "quorvel-content: %s\n", e.what());
            return 1;
        }
    }

    try {
        auto start = std::chrono::steady_clock::now();
        ContentPack pack;
        if (timing) {
            // Takes a plain function pointer, so each part must be a free function without
            // arguments. Wall time is what passes on the clock, while std::clock counts the
            // processor time of the whole process: where that sums over threads, 2 s of wall and 8
            // s of cpu mean about four threads were busy.
            auto timed = [](const char* name, ContentPack (*build)()) {
                auto t0 = std::chrono::steady_clock::now();
                std::clock_t c0 = std::clock();
                ContentPack part = build();
                double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                double cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
                std::printf("  %-10s %6.2f s (cpu %6.2f s)\n", name, wall, cpu);
                return part;
            };
            // Each part is finished before the next statement starts, so the printed times do not
            // overlap.
            pack = timed("pictures", buildPictures);
            pack.merge(timed("curves", buildCurves));
            pack.merge(timed("objects", buildObjects));
            pack.merge(timed("scenes", buildScenes));
            pack.merge(timed("soundtrack", buildSoundtrack));
        } else {
            pack = buildProduction();
        }
        // --out wins: when a folder is given no archive is written, even if --archive is given as
        // well.
        if (!folder.empty()) pack.writeFolder(folder);
        else pack.writeArchive(archive);
        // Taken after the write, so the total covers building and saving; the sizes printed below
        // are in units of 1e6 bytes.
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!quiet)
            std::printf("quorvel-content: %zu files, %.1f MB, written to %s in %.2f s\n", pack.files().size(),
                        pack.totalBytes() / 1e6, folder.empty() ? archive.c_str() : folder.c_str(), seconds);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvel-content: %s\n", e.what());
        return 1;
    }
}
