#pragma once
// Everything drawn on screen is an effect: it draws itself for a time in milliseconds
// measured from its own start.

class Effect {
public:
    virtual ~Effect() = default;
    virtual void render(int time) = 0;
};
