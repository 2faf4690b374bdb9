#pragma once
// The inspector's commands. Each command lives in its own file and adds itself to the table
// with a static InspectCommandRegistration; main() looks the command up by name.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

// What the program reads from one file, in reading order.
using InspectReport = nlohmann::ordered_json;

struct InspectRequest {
    std::string name;         // the file in the archive ("" when the command takes none)
    int maxTextureSize = 512; // the texture edge the show's default configuration allows
    std::vector<double> frames; // --at: the frames at which a curve is evaluated
    // The metaballs command's field: FILE:TYPE:STRENGTH per --ball, the level, the box as
    // x0,x1,y0,y1,z0,z1, the grid points per axis and an OBJ path.
    std::vector<std::string> balls;
    std::optional<double> threshold;
    std::vector<double> box;
    std::optional<int> gridSize;
    std::string objPath;
    // The grid command's cells along each side (--size).
    std::optional<int> size;
};

struct InspectCommand {
    const char* name;
    const char* summary;
    bool needsName;
    // Fills the report; false when the file could not be read the way the program reads it
    // (the report then says why under "error").
    bool (*run)(const InspectRequest& request, InspectReport& report);
};

const std::vector<InspectCommand>& inspectCommands();
const InspectCommand* findInspectCommand(const std::string& name);

struct InspectCommandRegistration {
    explicit InspectCommandRegistration(const InspectCommand& command);
};

// Whether the program's archive opens a file of that name. When it does not, the report says
// why under "error", as every command that reads one file reports it.
bool archiveHasFile(const std::string& name, InspectReport& report);
// Why the archive refused to open the file: missing, too large, not a regular file.
std::string archiveOpenProblem(const std::string& name);

// The readable form of a report: "key: value" lines, nested objects and lists indented, a
// list item's first value on its "- " line, and a list of numbers (a vector, a matrix) on
// one line.
std::string reportAsText(const InspectReport& report);
// The report as one indented JSON object. Names come from archives and object files as raw
// bytes; any that are not UTF-8 are written with U+FFFD in place of the bad bytes.
std::string reportAsJson(const InspectReport& report);
