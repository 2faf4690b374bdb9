/*
 * Vets the data path in three steps, the kind of file, the mount and then the content, stopping
 * with a message of its own at the first that fails.
 */
#include "app/data_source.h"

#include "platform/diagnostics.h"

#include <filesystem>
#include <system_error>

bool checkDataSource(const std::string& path, Archive& probe) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // A missing path passes this test, because exists(status) is false, and is left to the mount,
    // whose error text gives the reason.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
        !std::filesystem::is_directory(status)) {
        showMessage("The data \"%s\" is neither a file nor a folder.\n", path.c_str());
        return false;
    }
    if (probe.mount(path.c_str()) != 0) {
        showMessage("Cannot open the data archive \"%s\": %s.\n", path.c_str(), probe.mountError().c_str());
        return false;
    }
    if (!probe.holdsReadableFile()) {
        showMessage("The data \"%s\" holds no file that can be read.\n", path.c_str());
        return false;
    }
    return true;
}

void reportDataMissing(const std::string& path) {
    showMessage("The data \"%s\" holds none of the show's files.\n", path.c_str());
}
