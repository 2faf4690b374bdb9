#pragma once
// The show's objects as the content builder models them, reduced to plain data: the file
// bytes it writes and what loading them should give. Kept apart from the object reader's
// headers, whose surface flag names the builder's model also uses.

#include <set>
#include <string>
#include <vector>

struct ShowSurfaceModel {
    std::string name;
    int triangles = 0;
    std::set<int> points;  // the file points its triangles use
    // Channel (reader numbering) and archive picture of each channel's last layer that has
    // a picture and a projection the reader knows; then the reflection image, if any.
    std::vector<std::pair<int, std::string>> pictures;
    std::string reflectionImage;
};

struct ShowObjectModel {
    std::string path;
    std::string bytes;
    int points = 0;
    int particles = 0;
    int triangles = 0;
    float minimum[3] = {}, maximum[3] = {};  // over all points, z flipped as the reader stores it
    std::vector<ShowSurfaceModel> surfaces;
};

std::vector<ShowObjectModel> showObjectModels();
