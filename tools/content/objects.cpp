#include "tools/content/production.h"
std::vector<NamedObject> productionObjects() { return {}; }
