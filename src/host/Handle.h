#pragma once
// Non-owning references between scene objects and components. A handle reads
// as empty once its target has been destroyed, so code can keep references
// across frames and scene loads without dangling pointers.
//
// Every live Object holds a slot of one table of generations. Destroying the
// object bumps its slot's generation and frees the slot for a later object; a
// handle is the target's address with the slot and the generation it saw, and
// reads as empty as soon as the two generations differ. Slot 0 is never used,
// so a zeroed handle is empty. Handles are read on the main thread only (a
// worker may carry one, as a reply's owner, but never reads it).

#include <cstdint>
#include <type_traits>
#include <vector>

namespace bt {

// The table of slots. Grows when more objects live at once than ever before;
// a steady frame that creates nothing touches no memory here.
class ObjectSlots {
public:
    static uint32_t Acquire(uint32_t& generation) {
        Storage& t = Table();
        uint32_t slot;
        if (!t.free.empty()) {
            slot = t.free.back();
            t.free.pop_back();
        } else {
            slot = static_cast<uint32_t>(t.generations.size());
            t.generations.push_back(1);
        }
        generation = t.generations[slot];
        return slot;
    }
    static void Release(uint32_t slot) {
        Storage& t = Table();
        ++t.generations[slot];
        t.free.push_back(slot);
    }
    static uint32_t Generation(uint32_t slot) { return Table().generations[slot]; }
    // Slots in use now (for tests).
    static size_t LiveCount() { return Table().generations.size() - 1 - Table().free.size(); }

private:
    struct Storage {
        std::vector<uint32_t> generations{0};  // slot 0 is the null slot
        std::vector<uint32_t> free;
    };
    static Storage& Table() {
        // Never freed: objects that outlive static destruction still find it.
        static Storage* s = new Storage;
        return *s;
    }
};

// Base of everything a handle can point at.
class Object {
public:
    Object() : m_slot(ObjectSlots::Acquire(m_generation)) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { MarkDead(); }

    bool IsAlive() const { return m_slot != 0 && ObjectSlots::Generation(m_slot) == m_generation; }
    uint32_t Slot() const { return m_slot; }
    uint32_t Generation() const { return m_generation; }

protected:
    // Every handle to this object reads as empty from now on; the memory may
    // live on until the end of the frame.
    void MarkDead() {
        if (m_slot == 0) return;
        ObjectSlots::Release(m_slot);
        m_slot = 0;
    }

private:
    uint32_t m_generation = 0;
    uint32_t m_slot;
};

template <typename T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) {  // NOLINT(google-explicit-constructor): handles stand in for pointers
        if (target != nullptr) {
            const Object* o = static_cast<const Object*>(target);
            if (o->IsAlive()) {
                m_ptr = target;
                m_slot = o->Slot();
                m_generation = o->Generation();
            }
        }
    }
    // Copies the other's slot and generation without reading the table, so a
    // worker thread may convert a handle it carries.
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& other)  // NOLINT(google-explicit-constructor)
        : m_ptr(static_cast<T*>(other.m_ptr)), m_slot(other.m_slot), m_generation(other.m_generation) {}

    T* Get() const { return (m_slot != 0 && ObjectSlots::Generation(m_slot) == m_generation) ? m_ptr : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Handle& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    void Reset() {
        m_ptr = nullptr;
        m_slot = 0;
        m_generation = 0;
    }

private:
    template <typename U>
    friend class Handle;
    T* m_ptr = nullptr;
    uint32_t m_slot = 0;
    uint32_t m_generation = 0;
};

}  // namespace bt
