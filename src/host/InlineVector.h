#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace bt {

// A vector of trivially copyable values that keeps up to N of them inside the
// object itself, so per-frame state of a component lies with the component
// instead of in a separate allocation. Beyond N the values move to the heap.
template <class T, std::size_t N>
class InlineVector {
    static_assert(std::is_trivially_copyable_v<T>, "InlineVector holds plain values");

public:
    InlineVector() = default;
    InlineVector(const InlineVector& other) { *this = other; }
    InlineVector& operator=(const InlineVector& other) {
        if (this != &other) {
            clear();
            for (const T& v : other) push_back(v);
        }
        return *this;
    }

    [[nodiscard]] std::size_t size() const { return m_size; }
    [[nodiscard]] bool empty() const { return m_size == 0; }
    T* data() { return m_heap.empty() ? m_inline : m_heap.data(); }
    const T* data() const { return m_heap.empty() ? m_inline : m_heap.data(); }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T* begin() { return data(); }
    T* end() { return data() + m_size; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + m_size; }

    void clear() {
        m_size = 0;
        m_heap.clear();
    }

    void push_back(const T& value) {
        if (m_heap.empty() && m_size < N) {
            m_inline[m_size++] = value;
            return;
        }
        if (m_heap.empty()) m_heap.assign(m_inline, m_inline + m_size);
        m_heap.push_back(value);
        ++m_size;
    }

    void assign(std::size_t count, const T& value) {
        clear();
        if (count > N) {
            m_heap.assign(count, value);
        } else {
            std::fill(m_inline, m_inline + count, value);
        }
        m_size = count;
    }

    // Removes every value the predicate holds for, keeping the order of the rest.
    template <class Pred>
    void EraseIf(Pred pred) {
        T* first = begin();
        T* kept = std::remove_if(first, end(), pred);
        const auto left = static_cast<std::size_t>(kept - first);
        if (!m_heap.empty()) m_heap.resize(left);
        m_size = left;
    }

private:
    T m_inline[N]{};
    std::vector<T> m_heap;  // holds every value once there are more than N
    std::size_t m_size = 0;
};

}  // namespace bt
