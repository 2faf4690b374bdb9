#pragma once
// Rises linearly from 0 at t = 0 to 1 at t = d / 2 and falls back to 0 at t = d.
inline float triangleEnvelope(float t, float d) {
    const float half = 0.5f * d;
    return t < half ? 2.0f * t / d : 1.0f - 2.0f * (t - half) / d;
}
