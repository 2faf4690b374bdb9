#include "tools/content/production.h"
std::vector<NamedScene> productionScenes() { return {}; }
