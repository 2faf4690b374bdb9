#pragma once
// Program-wide variables a test changes for a while: the previous value comes back when the
// scope ends, however it ends. A failed ASSERT returns from the test early, and a global left
// pointing at the test's own objects would reach the next test through freed memory.
//
//     ScopedOverride music(audio, &fakeAudio);  // audio = &fakeAudio until the scope ends
//     ScopedOverride caps(glCaps);              // glCaps may change freely in the scope

#include <type_traits>
#include <utility>

template <class T>
class ScopedOverride {
public:
    // Keeps the current value to put back; the scope changes the variable as it likes.
    explicit ScopedOverride(T& variable) : variable_(variable), saved_(variable) {}
    ScopedOverride(T& variable, std::type_identity_t<T> value)
        : variable_(variable), saved_(std::exchange(variable, std::move(value))) {}
    ~ScopedOverride() { variable_ = std::move(saved_); }
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

private:
    T& variable_;
    T saved_;
};
