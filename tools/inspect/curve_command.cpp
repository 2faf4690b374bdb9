// curve NAME --at F1,F2,...: an envelope (".env") or motion (".mot") file as the show reads
// it: end behaviour, keys, and the value (or the nine values) at each frame asked for.

#include "tools/inspect/inspect_command.h"
#include "tools/inspect/report_values.h"

#include "anim/curve_reader.h"
#include "platform/archive.h"

#include <algorithm>
#include <cctype>

namespace {

// Takes the name by value because it is lowercased in place, so "A.MOT" also counts as motion
// while the caller's spelling stays intact for opening the file. The length test comes first
// because size() - 4 would wrap around on a shorter name.
bool isMotionFile(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".mot") == 0;
}

// A template because motion and envelope keys are separate types that share these four field
// names.
template <typename Key>
void addTail(InspectReport& item, const Key& k) {
    item["linear"] = k.linear;
    item["tension"] = k.tens;
    item["continuity"] = k.cont;
    item["bias"] = k.bias;
}

bool inspectCurve(const InspectRequest& request, InspectReport& report) {
    report["file"] = request.name;
    // Checked before either reader runs, so a name the archive lacks ends the command here.
    if (!archiveHasFile(request.name, report)) return false;

    // Both start as arrays, so a file without keys or a request without frames still reports an
    // empty list.
    InspectReport keys = InspectReport::array();
    InspectReport at = InspectReport::array();
    if (isMotionFile(request.name)) {
        Motion m(request.name.c_str());
        report["kind"] = "motion";
        report["endBehavior"] = m.end_behavior;
        report["keyCount"] = m.numkeys;
        for (int i = 0; i < m.numkeys; ++i) {
            const MotionKey& k = m.keys[static_cast<std::size_t>(i)];
            InspectReport item;
            item["frame"] = k.frame;
            item["values"] = reportMotionValues(k.values);
            addTail(item, k);
            keys.push_back(std::move(item));
        }
        // evaluate() leaves its result in m.values, which the next call overwrites, so each result
        // is copied into the report before moving on. Frames are reported in the order requested,
        // duplicates included.
        for (double frame : request.frames) {
            m.evaluate(frame);
            at.push_back({{"frame", frame}, {"values", reportMotionValues(m.values)}});
        }
    } else {
        // Every name that does not end in .mot is read as an envelope, whatever its extension.
        std::unique_ptr<Envelope> e = readEnvelopeFile(request.name.c_str());
        report["kind"] = "envelope";
        report["endBehavior"] = e->end_behavior;
        report["keyCount"] = e->numkeys;
        for (int i = 0; i < e->numkeys; ++i) {
            const EnvelopeKey& k = e->keys[static_cast<std::size_t>(i)];
            InspectReport item;
            item["frame"] = k.frame;
            item["value"] = reportFloat(k.value);
            addTail(item, k);
            keys.push_back(std::move(item));
        }
        for (double frame : request.frames) {
            e->evaluate(frame);
            at.push_back({{"frame", frame}, {"value", reportFloat(e->value)}});
        }
    }
    report["keys"] = std::move(keys);
    report["at"] = std::move(at);
    return true;
}

// Internal linkage from the unnamed namespace lets other command files use the same variable name.
const InspectCommandRegistration registration(
    {"curve", "keys of an envelope (.env) or motion (.mot) file and its values at the frames of --at", true,
     &inspectCurve});

}  // namespace
