#pragma once
// The growable array of the montage's windows: room for exactly one more element each time
// it is full, and reads that check their index. A read outside the array shows
// "Array index out of bouds!!\n" — the first time only for each array, so a bad index read
// every frame does not stop the show with a box per frame — and yields a zero value.

#include "platform/diagnostics.h"

#include <memory>

template <typename T>
class DynArray {
public:
    DynArray() = default;
    DynArray(const DynArray&) = delete;
    DynArray& operator=(const DynArray&) = delete;

    void append(const T& value) {
        if (count_ == capacity_) {
            // One slot more: the arrays hold a handful of elements, built once at load time.
            auto grown = std::make_unique<T[]>(static_cast<std::size_t>(capacity_) + 1);
            for (int i = 0; i < count_; ++i) grown[i] = items_[i];
            items_ = std::move(grown);
            ++capacity_;
        }
        items_[count_++] = value;
    }

    // The element at `index`, or T() (null, 0, 0.0) when the index is outside 0 .. count − 1.
    T at(int index) const {
        if (index < 0 || index >= count_) {
            if (!reported_) {
                reported_ = true;
                showMessage("Array index out of bouds!!\n");
            }
            return T();
        }
        return items_[index];
    }

    int count() const { return count_; }
    int capacity() const { return capacity_; }

private:
    std::unique_ptr<T[]> items_;
    int capacity_ = 0;
    int count_ = 0;
    mutable bool reported_ = false;
};
