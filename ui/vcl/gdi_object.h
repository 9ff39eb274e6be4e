// Owns a GDI object (font, brush, bitmap) and deletes it with its owner.
#pragma once

#include <windows.h>

#include <utility>

namespace brinlo::vcl {

// Holds one GDI handle and calls DeleteObject on it when reset replaces it, when a move assignment
// overwrites it or when the owner is destroyed; the handle can move between owners but never be
// copied, so it is deleted once. Null means empty, and is what a moved-from owner keeps.
template <typename Handle>
class GdiObject {
public:
    GdiObject() = default;
    explicit GdiObject(Handle handle) : handle_(handle) {}
    ~GdiObject() { reset(); }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    GdiObject(GdiObject&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    GdiObject& operator=(GdiObject&& other) noexcept {
        // Self-move is skipped, since reset would delete the very handle about to be taken.
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void reset(Handle handle = nullptr) {
        if (handle_ != nullptr) DeleteObject(handle_);
        handle_ = handle;
    }

private:
    Handle handle_ = nullptr;
};

}  // namespace brinlo::vcl
