/*
 * Holds the table of inspector commands and turns a finished report into text or JSON. Static
 * registration objects append to the table as they are constructed; main() then lists it, looks a
 * command up by name and hands the report that command filled to one of the two writers. The text
 * writer is recursive and keeps its state in the depth and output string passed to it. The archive
 * helpers use the global archive pointer, which main() sets only around a command's run.
 */
#include "tools/inspect/inspect_command.h"

#include "platform/archive.h"

#include <algorithm>

namespace {

// Function-local so registrations from other files' static objects find it constructed.
std::vector<InspectCommand>& table() {
    static std::vector<InspectCommand> commands;
    return commands;
}

// Control bytes in a text (a name from the archive) are written as escapes, so each item
// keeps to its line; a backslash is doubled so an escape reads back one way.
std::string escaped(const std::string& text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (const char ch : text) {
        // Where char is signed, a byte of 0x80 or more would be negative, pass the c < 0x20 test
        // and index hex out of range.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7f) out += std::string("\\x") + hex[c >> 4] + hex[c & 15];
        else out += ch;
    }
    return out;
}

// dump() would put quotes round a string and throws on one that is not UTF-8, so strings take
// their own path; null, true and numbers print as in JSON.
std::string scalarText(const InspectReport& value) {
    if (value.is_string()) return escaped(value.get<std::string>());
    return value.dump();
}

// An empty array is refused because all_of is true for it; appendText then prints "(none)" instead
// of a blank value.
bool isRowOfNumbers(const InspectReport& value) {
    if (!value.is_array() || value.empty()) return false;
    return std::all_of(value.begin(), value.end(),
                       [](const InspectReport& item) { return item.is_number() || item.is_boolean() || item.is_null(); });
}

std::string rowText(const InspectReport& numbers) {
    std::string row;
    for (const auto& item : numbers) row += (row.empty() ? "" : ", ") + scalarText(item);
    return row;
}

void appendText(const InspectReport& value, int depth, std::string& out) {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    if (value.is_object()) {
        for (const auto& [key, item] : value.items()) {
            if (isRowOfNumbers(item)) {
                out += indent + key + ": " + rowText(item) + "\n";
            } else if (item.is_structured() && !item.empty()) {
                out += indent + key + ":\n";
                appendText(item, depth + 1, out);
            } else {
                out += indent + key + ": " + (item.is_structured() ? std::string("(none)") : scalarText(item)) + "\n";
            }
        }
    } else if (value.is_array()) {
        for (const auto& item : value) {
            if (isRowOfNumbers(item)) {
                out += indent + "- " + rowText(item) + "\n";
            } else if (item.is_structured() && !item.empty()) {
                // The item's lines one level deeper, the first of them marked as the item's start.
                std::string lines;
                appendText(item, depth + 1, lines);
                // At depth 1 the nested lines begin with four spaces; cutting indent.size() + 2 =
                // 4 characters lets "- " take the place of the last two.
                out += indent + "- " + lines.substr(indent.size() + 2);
            } else {
                out += indent + (item.is_structured() ? std::string("(none)") : scalarText(item)) + "\n";
            }
        }
    } else {
        // Only a report that is itself a scalar gets here, since the recursion is entered for
        // non-empty objects and arrays alone.
        out += indent + scalarText(value) + "\n";
    }
}

}  // namespace

const std::vector<InspectCommand>& inspectCommands() { return table(); }

// The pointer leads into the table's vector, so a registration made later could leave it dangling.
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
        report["error"] = archiveOpenProblem(name);
        return false;
    }
    archive->close(handle);
    return true;
}

// A name without an entry in the unreadable list counts as "missing"; with several entries, the
// last one decides.
std::string archiveOpenProblem(const std::string& name) {
    std::string reason = "missing";
    for (const Archive::Unreadable& u : archive->unreadable())
        if (u.name == name) reason = u.reason;
    if (reason == "too large")
        return "the file is larger than " + std::to_string(Archive::maxFileBytes >> 20) + " MiB, which the show does not read";
    if (reason == "not a regular file")
        return "not a regular file (a folder, FIFO or device), which the show does not read";
    if (reason == "unreadable") return "the archive holds the file but cannot read it";
    if (reason == "damaged") return "the archive's entry is damaged (its header or its data does not check out)";
    if (reason == "missing" || reason == "cannot be decoded") return "the archive has no such file";
    // The archive's own words: a link that leads nowhere, a zip's link, ...
    return reason;
}
