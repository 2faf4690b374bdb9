#include "tools/inspect/inspect_command.h"

#include "platform/archive.h"

namespace {

// Function-local so registrations from other files' static objects find it constructed.
std::vector<InspectCommand>& table() {
    static std::vector<InspectCommand> commands;
    return commands;
}

std::string scalarText(const InspectReport& value) {
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

void appendText(const InspectReport& value, int depth, std::string& out) {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    if (value.is_object()) {
        for (const auto& [key, item] : value.items()) {
            if (item.is_structured() && !item.empty()) {
                out += indent + key + ":\n";
                appendText(item, depth + 1, out);
            } else {
                out += indent + key + ": " + (item.is_structured() ? std::string("(none)") : scalarText(item)) + "\n";
            }
        }
    } else if (value.is_array()) {
        for (const auto& item : value) {
            if (item.is_structured()) {
                out += indent + "-\n";
                appendText(item, depth + 1, out);
            } else {
                out += indent + scalarText(item) + "\n";
            }
        }
    } else {
        out += indent + scalarText(value) + "\n";
    }
}

}  // namespace

const std::vector<InspectCommand>& inspectCommands() { return table(); }

const InspectCommand* findInspectCommand(const std::string& name) {
    for (const InspectCommand& c : table())
        if (name == c.name) return &c;
    return nullptr;
}

InspectCommandRegistration::InspectCommandRegistration(const InspectCommand& command) { table().push_back(command); }

std::string reportAsText(const InspectReport& report) {
    std::string out;
    appendText(report, 0, out);
    return out;
}

std::string reportAsJson(const InspectReport& report) {
    return report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool archiveHasFile(const std::string& name, InspectReport& report) {
    int handle = -1;
    if (archive->open(name.c_str(), &handle) != 0) {
        report["error"] = "the archive has no such file";
        return false;
    }
    archive->close(handle);
    return true;
}
