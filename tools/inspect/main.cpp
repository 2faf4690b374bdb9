// quorvel-inspect: prints what the show reads from one file of its archive, through the
// show's own readers. For content authors and bug reports.

#include "tools/inspect/inspect_command.h"

#include "platform/archive.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

// A command line that cannot be used ends with status 2, whatever part of it is wrong; CLI11's
// own codes (104 and up) would tell a script nothing more.
constexpr int usageError = 2;

// "0,15,30" as numbers. Each item must be a whole number token: an empty item ("1,,2", ",")
// is refused rather than dropped, and the option takes one word, so it never swallows the
// option after it. "nan" and "inf" are refused too: no frame or box edge is at infinity,
// and a report of them would print nothing but nulls.
bool parseNumberList(const std::vector<std::string>& texts, std::vector<double>& numbers) {
    for (const std::string& text : texts) {
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = text.find(',', start);
            const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            char* end = nullptr;
            errno = 0;
            const double value = std::strtod(item.c_str(), &end);
            if (item.empty() || std::isspace(static_cast<unsigned char>(item[0])) || *end != '\0' || errno == ERANGE ||
                !std::isfinite(value))
                return false;
            numbers.push_back(value);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    return true;
}

// Writes everything to the stream and makes sure it arrived: a report lost to a full disk or
// a closed pipe is a failure, not a success.
bool writeAll(const std::string& text, std::FILE* out) {
    return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0 && !std::ferror(out);
}

int cannotWrite(const char* what) {
    std::fprintf(stderr, "quorvel-inspect: cannot write the %s: %s\n", what, std::strerror(errno));
    return 1;
}

}  // namespace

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
    // An empty word converts to 0 in CLI11; a number option must be given a number.
    const CLI::Validator number(
        [](std::string& text) { return text.empty() ? std::string("needs a number, not an empty word") : std::string(); },
        "");
    app.add_option("--max-texture-size", request.maxTextureSize, "Largest texture edge, as configured for the show")
        ->capture_default_str()
        ->check(number)
        ->check(CLI::Range(1, 1 << 16));
    std::vector<std::string> atTexts;
    app.add_option("--at", atTexts,
                   "Comma-separated times: frames for the curve and scene commands (e.g. --at 0,15,30), one frame "
                   "for metaballs, one time in ms for grid")
        ->type_name("T1,T2,...")
        ->allow_extra_args(false);
    app.add_option("--ball", request.balls, "metaballs: a ball as FILE:TYPE:STRENGTH (repeatable)");
    const CLI::Validator finite(
        [](std::string& text) {
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            return end != text.c_str() && !std::isfinite(value) ? std::string("needs a finite number") : std::string();
        },
        "");
    double threshold = 0.0;
    CLI::Option* thresholdOption =
        app.add_option("--threshold", threshold, "metaballs: the iso-level")->check(number)->check(finite);
    std::vector<std::string> boxTexts;
    app.add_option("--box", boxTexts, "metaballs: the sampled box")
        ->type_name("X0,X1,Y0,Y1,Z0,Z1")
        ->allow_extra_args(false);
    int gridSize = 0;
    CLI::Option* gridOption = app.add_option("--grid", gridSize, "metaballs: grid points per axis")->check(number);
    app.add_option("--obj", request.objPath, "metaballs: write the mesh with normals as Wavefront OBJ");
    int size = 0;
    CLI::Option* sizeOption = app.add_option("--size", size, "grid: cells along each side of the grid")->check(number);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help ends here too: its text is the output, and it must arrive.
        const int status = app.exit(e);
        std::cout.flush();
        if (status == 0) return std::cout ? 0 : cannotWrite("help");
        return usageError;
    }
    if (!parseNumberList(atTexts, request.frames)) {
        std::fprintf(stderr, "quorvel-inspect: --at takes finite numbers separated by commas, e.g. --at 0,15,30\n");
        return usageError;
    }
    if (!parseNumberList(boxTexts, request.box)) {
        std::fprintf(stderr, "quorvel-inspect: --box takes six finite numbers separated by commas: X0,X1,Y0,Y1,Z0,Z1\n");
        return usageError;
    }
    if (thresholdOption->count()) request.threshold = threshold;
    if (gridOption->count()) request.gridSize = gridSize;
    if (sizeOption->count()) request.size = size;

    const InspectCommand* command = findInspectCommand(commandName);
    if (!command) {
        std::fprintf(stderr, "quorvel-inspect: unknown command \"%s\". Commands:%s\n", commandName.c_str(),
                     commandList.c_str());
        return usageError;
    }
    if (command->needsName && request.name.empty()) {
        std::fprintf(stderr, "quorvel-inspect: %s needs the NAME of a file in the archive\n", command->name);
        return usageError;
    }

    Archive data;
    if (data.mount(dataPath.c_str()) != 0) {
        std::fprintf(stderr, "quorvel-inspect: cannot open the archive \"%s\": %s\n", dataPath.c_str(),
                     data.mountError().c_str());
        return usageError;
    }
    archive = &data;

    InspectReport report = InspectReport::object();
    report["command"] = command->name;
    report["archive"] = dataPath;
    const bool ok = command->run(request, report);
    archive = nullptr;

    const std::string text = json ? reportAsJson(report) + "\n" : reportAsText(report);
    if (!writeAll(text, ok ? stdout : stderr)) return cannotWrite("report");
    return ok ? 0 : 1;
}
