#pragma once
// Turns the viewer's Settings into RenderSettings and trims the capability flags of GlCaps,
// in two groups at two points of window creation: the first before the initial GL state is
// set, the second after the lighting set-up.

#include "platform/settings.h"

struct GlCaps;

// Multitexture switch, minification filter, client arrays.
void applyRenderSettingsFirstGroup(const Settings& from, RenderSettings& to, GlCaps& caps);
// Maximum texture size, magnification filter, vertex-array-range / register-combiner /
// compiled-vertex-array switches, texture compression.
void applyRenderSettingsSecondGroup(const Settings& from, RenderSettings& to, GlCaps& caps);

// The same on the globals settings, renderSettings and glCaps.
void applyRenderSettingsFirstGroup();
void applyRenderSettingsSecondGroup();
