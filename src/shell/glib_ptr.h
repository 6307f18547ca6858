#pragma once
// Owners for GLib resources: GRef<T> for GObjects, GUnique<T> for plain GLib memory.
//
// GRef never takes a raw pointer implicitly: GRef<T>::adopt takes over a reference that
// the caller owns (transfer full), GRef<T>::ref adds one of its own (transfer none; a
// floating reference is sunk).

#include <glib-object.h>
#include <glib.h>

#include <memory>
#include <utility>

namespace shell {

template <typename T> class GRef {
public:
    GRef() = default;
    static GRef adopt(T* object) { return GRef(object); }
    static GRef ref(T* object) {
        if (object) g_object_ref_sink(object);
        return GRef(object);
    }
    GRef(const GRef& other) : m_ptr(other.m_ptr) {
        if (m_ptr) g_object_ref(m_ptr);
    }
    GRef(GRef&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    GRef& operator=(GRef other) noexcept {
        std::swap(m_ptr, other.m_ptr);
        return *this;
    }
    ~GRef() {
        if (m_ptr) g_object_unref(m_ptr);
    }
    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    void reset() { GRef().swap_with(*this); }

private:
    explicit GRef(T* object) : m_ptr(object) {}
    void swap_with(GRef& other) { std::swap(m_ptr, other.m_ptr); }
    T* m_ptr = nullptr;
};

struct GFreeDeleter {
    void operator()(void* p) const { g_free(p); }
};
struct GErrorDeleter {
    void operator()(GError* e) const { g_error_free(e); }
};
struct GBytesDeleter {
    void operator()(GBytes* b) const { g_bytes_unref(b); }
};

using GCharPtr = std::unique_ptr<char, GFreeDeleter>;
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;
using GBytesPtr = std::unique_ptr<GBytes, GBytesDeleter>;

// Collects a GError out-parameter: `GErrorOut error; f(..., error.out()); if (error) ...`
class GErrorOut {
public:
    GError** out() { return &m_error; }
    explicit operator bool() const { return m_error != nullptr; }
    const char* message() const { return m_error ? m_error->message : ""; }
    ~GErrorOut() {
        if (m_error) g_error_free(m_error);
    }

private:
    GError* m_error = nullptr;
};

} // namespace shell
