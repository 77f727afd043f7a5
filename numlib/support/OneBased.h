#pragma once
// A view over a caller's array that numbers its elements as the algorithms do,
// from 1: a(i) is element i. Optionally checks its bounds in debug builds.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace numlib {

template <typename T>
class OneBased {
public:
    OneBased(T* first, std::ptrdiff_t count) : data_(first), count_(count) {}
    // A view of const elements can be made from a view of the same elements.
    template <typename U>
        requires(std::is_same_v<const U, T> && !std::is_same_v<U, T>)
    OneBased(const OneBased<U>& other) : data_(other.data()), count_(other.size()) {}
    T& operator()(std::ptrdiff_t i) const {
        assert(i >= 1 && i <= count_);
        return data_[i - 1];
    }
    std::ptrdiff_t size() const { return count_; }
    T* data() const { return data_; }

private:
    T* data_;
    std::ptrdiff_t count_;
};

// A column-major two-dimensional view, a(i, j) with i in 1..rows, j in 1..columns.
template <typename T>
class OneBased2D {
public:
    OneBased2D(T* first, std::ptrdiff_t rows, std::ptrdiff_t columns) : data_(first), rows_(rows), columns_(columns) {}
    T& operator()(std::ptrdiff_t i, std::ptrdiff_t j) const {
        assert(i >= 1 && i <= rows_ && j >= 1 && j <= columns_);
        return data_[(j - 1) * rows_ + (i - 1)];
    }
    std::ptrdiff_t rows() const { return rows_; }
    std::ptrdiff_t columns() const { return columns_; }

private:
    T* data_;
    std::ptrdiff_t rows_;
    std::ptrdiff_t columns_;
};

} // namespace numlib
