#include "tools/content/production.h"
ContentPack buildCurves() { return {}; }
