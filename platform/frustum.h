#pragma once
// An OpenGL perspective frustum and a viewer placed by position and three angles.

struct Frustum {
    // The float values widened to double, as the defaults have always been stored.
    double left = static_cast<double>(-0.133f);
    double right = static_cast<double>(0.133f);
    double top = static_cast<double>(0.1f);
    double bottom = static_cast<double>(-0.1f);
    double nearPlane = static_cast<double>(0.1f);
    double farPlane = 60.0;
    float x = 0, y = 0, z = 0;
    float heading = 0, pitch = 0, bank = 0;  // degrees

    // Note the order: bottom before top.
    void set(double left, double right, double bottom, double top, double nearPlane, double farPlane);
    void setPosition(float x, float y, float z);
    // Loads the frustum into the projection matrix and leaves the modelview matrix current.
    void applyProjection() const;
    // Loads the viewer's rotation and the negated position into the current matrix.
    void applyView() const;
};

// The projection set by the window's resize handler.
extern Frustum projection;
