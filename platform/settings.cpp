/*
 * Holds the shared settings and maps resolution numbers to display modes.
 */
#include "platform/settings.h"

Settings settings;
RenderSettings renderSettings;

ScreenMode screenModeFor(int resolution) {
    static constexpr ScreenMode modes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 960}, {1600, 1200}};
    // The bound is the table's last index: 7 becomes 0.
    if (resolution < 0 || resolution > 4) resolution = 0;
    return modes[resolution];
}
