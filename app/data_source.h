#pragma once
// The show's data as the program checks it before anything opens on screen.

#include "platform/archive.h"

#include <string>

// Refuses, with a message, a data path that is missing, is neither a file nor a folder (a
// FIFO would block the mount forever) or holds no file with anything in it. What it mounts
// stays mounted for the show: a large archive's directory is read once.
bool checkDataSource(const std::string& path, Archive& probe);

// Tells the viewer that the data holds none of the files the show asked for.
void reportDataMissing(const std::string& path);
