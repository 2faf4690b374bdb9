#pragma once
// The set of files that makes up the production, by archive path, and the two ways of
// writing it out: the zip archive the player mounts, or a plain folder for inspection.

#include "tools/content/byte_buffer.h"

#include <filesystem>
#include <map>
#include <string>

class ContentPack {
public:
    // Adds a file; a path given twice is a builder mistake and throws.
    void add(const std::string& path, Bytes bytes);
    bool contains(const std::string& path) const { return files_.count(path) != 0; }
    const Bytes& file(const std::string& path) const { return files_.at(path); }
    const std::map<std::string, Bytes>& files() const { return files_; }
    void merge(ContentPack&& other);
    std::size_t totalBytes() const;

    // Writes a zip archive with the entries sorted by path and one fixed timestamp, so the
    // same pack always gives the same bytes. Pictures and the soundtrack, already
    // compressed, are stored; everything else is deflated. Throws on failure.
    void writeArchive(const std::filesystem::path& archivePath) const;
    void writeFolder(const std::filesystem::path& folder) const;

private:
    std::map<std::string, Bytes> files_;
};
