#pragma once
// Non-owning references between scene objects and components. A handle reads
// as empty once its target has been destroyed, so code can keep references
// across frames and scene loads without dangling pointers.

#include <memory>
#include <type_traits>

namespace bt {

// Base of everything a handle can point at. The life token is shared with
// every handle and flips to dead when the target is destroyed.
class Object {
public:
    Object() : m_life(std::make_shared<bool>(true)) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { *m_life = false; }

    bool IsAlive() const { return *m_life; }
    const std::shared_ptr<bool>& LifeToken() const { return m_life; }

protected:
    void MarkDead() { *m_life = false; }

private:
    std::shared_ptr<bool> m_life;
};

template <typename T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) {  // NOLINT(google-explicit-constructor): handles stand in for pointers
        if (target != nullptr) {
            m_ptr = target;
            m_life = static_cast<const Object*>(target)->LifeToken();
        }
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& other) : Handle(static_cast<T*>(other.Get())) {}  // NOLINT

    T* Get() const { return (m_life && *m_life) ? m_ptr : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Handle& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    void Reset() {
        m_ptr = nullptr;
        m_life.reset();
    }

private:
    T* m_ptr = nullptr;
    std::shared_ptr<bool> m_life;
};

}  // namespace bt
