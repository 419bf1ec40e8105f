#pragma once
#include <utility>

namespace blib {

// An owning pointer to a reference-counted engine object: retains on copy, releases on reset.
template <class T>
class RefPtr final {
public:
    RefPtr() = default;
    RefPtr(T* p) : m_p(p) { if (m_p) m_p->retain(); }  // NOLINT: implicit on purpose
    RefPtr(const RefPtr& o) : RefPtr(o.m_p) {}
    RefPtr(RefPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    template <class U>
    RefPtr(const RefPtr<U>& o) : RefPtr(o.get()) {}
    ~RefPtr() { reset(); }

    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(m_p, o.m_p);
        return *this;
    }
    void reset(T* p = nullptr) {
        if (p) p->retain();
        T* old = std::exchange(m_p, p);
        if (old) old->release();
    }
    // Takes over a reference the caller already owns (no retain).
    static RefPtr adopt(T* p) {
        RefPtr r;
        r.m_p = p;
        return r;
    }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator==(const RefPtr& o) const { return m_p == o.m_p; }
    bool operator==(const T* p) const { return m_p == p; }

private:
    T* m_p = nullptr;
};

}  // namespace blib
