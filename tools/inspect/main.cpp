// quorvel-inspect: prints what the show reads from one file of its archive, through the
// show's own readers. For content authors and bug reports.

#include "tools/inspect/inspect_command.h"

#include "platform/archive.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    std::string dataPath = "data.vfs";
    std::string commandName;
    InspectRequest request;
    bool json = false;

    std::string commandList;
    for (const InspectCommand& c : inspectCommands())
        commandList += std::string("\n  ") + c.name + (c.needsName ? " NAME" : " [NAME]") + "  " + c.summary;
    CLI::App app{"Prints what the Quorvel show reads from one file of its archive.\nCommands:" + commandList,
                 "quorvel-inspect"};
    app.add_option("--data", dataPath, "The data archive or folder")->capture_default_str();
    app.add_option("command", commandName, "What to inspect")->required();
    app.add_option("name", request.name, "The file in the archive");
    app.add_flag("--json", json, "Print one JSON object instead of text");
    app.add_option("--max-texture-size", request.maxTextureSize, "Largest texture edge, as configured for the show")
        ->capture_default_str()
        ->check(CLI::Range(1, 1 << 16));
    app.add_option("--at", request.frames,
                   "Frames at which the curve command evaluates, e.g. --at 0,15,30; the grid command's time in ms")
        ->delimiter(',');
    app.add_option("--ball", request.balls, "metaballs: a ball as FILE:TYPE:STRENGTH (repeatable)");
    double threshold = 0.0;
    CLI::Option* thresholdOption = app.add_option("--threshold", threshold, "metaballs: the iso-level");
    app.add_option("--box", request.box, "metaballs: the sampled box as X0,X1,Y0,Y1,Z0,Z1")->delimiter(',');
    int gridSize = 0;
    CLI::Option* gridOption = app.add_option("--grid", gridSize, "metaballs: grid points per axis");
    app.add_option("--obj", request.objPath, "metaballs: write the mesh with normals as Wavefront OBJ");
    int size = 0;
    CLI::Option* sizeOption = app.add_option("--size", size, "grid: cells along each side of the grid");
    CLI11_PARSE(app, argc, argv);
    if (thresholdOption->count()) request.threshold = threshold;
    if (gridOption->count()) request.gridSize = gridSize;
    if (sizeOption->count()) request.size = size;

    const InspectCommand* command = findInspectCommand(commandName);
    if (!command) {
        std::fprintf(stderr, "quorvel-inspect: unknown command \"%s\". Commands:%s\n", commandName.c_str(),
                     commandList.c_str());
        return 2;
    }
    if (command->needsName && request.name.empty()) {
        std::fprintf(stderr, "quorvel-inspect: %s needs the NAME of a file in the archive\n", command->name);
        return 2;
    }

    Archive data;
    if (data.mount(dataPath.c_str()) != 0) {
        std::fprintf(stderr, "quorvel-inspect: cannot open the archive \"%s\"\n", dataPath.c_str());
        return 2;
    }
    archive = &data;

    InspectReport report = InspectReport::object();
    report["command"] = command->name;
    report["archive"] = dataPath;
    const bool ok = command->run(request, report);
    archive = nullptr;

    const std::string text = json ? reportAsJson(report) + "\n" : reportAsText(report);
    std::FILE* out = ok ? stdout : stderr;
    // A report that did not reach its reader (a full disk, a closed pipe) is a failure.
    if (std::fputs(text.c_str(), out) < 0 || std::fflush(out) != 0) {
        std::fprintf(stderr, "quorvel-inspect: cannot write the report: %s\n", std::strerror(errno));
        return 1;
    }
    return ok ? 0 : 1;
}
