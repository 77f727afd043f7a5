#pragma once
// BasicArray<T>: the program's dynamic arrays as the Basic runtime keeps them.
// An array has no storage until it is first sized ("not dimensioned"); once sized
// it has one or more dimensions, each with its own lower and upper bound
// (inclusive), and its elements lie with the FIRST index varying fastest, so a
// block of memory copied to or from element (i, j) runs along i first.
//
// Arrays of the program that only ever have one dimension with lower bound 0
// may be plain std::vector<T> instead: an empty vector is "not dimensioned" and a
// vector of n elements has bounds 0 to n - 1 (the array helpers of
// Module_API_utilities accept both).
//
// Large arrays (a cell model, a grid) are given huge pages (base::LargeBlockAllocator).
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <vector>

#include "base/LargeBlockAllocator.h"

struct ArrayBounds {
    int32_t lower = 0;
    int32_t upper = 0;
};

template <class T>
class BasicArray {
public:
    // No storage.
    BasicArray() = default;
    // Storage for the given bounds, every element value-initialised.
    BasicArray(std::initializer_list<ArrayBounds> dimensions) { redim(std::vector<ArrayBounds>(dimensions)); }

    // Gives the array new storage of the given bounds (the old contents are lost).
    // A dimension whose upper bound is below its lower bound, or an empty list,
    // throws std::out_of_range, as the Basic runtime refuses such a size.
    void redim(const std::vector<ArrayBounds>& dimensions) {
        if (dimensions.empty()) throw std::out_of_range("array needs at least one dimension");
        std::size_t count = 1;
        for (const auto& d : dimensions) {
            if (d.upper < d.lower) throw std::out_of_range("array upper bound below its lower bound");
            count *= static_cast<std::size_t>(static_cast<int64_t>(d.upper) - d.lower + 1);
        }
        bounds_ = dimensions;
        elements_.assign(count, T{});
    }

    // Releases the storage: the array is no longer dimensioned.
    void erase() {
        bounds_.clear();
        elements_.clear();
    }

    bool dimensioned() const { return !bounds_.empty(); }
    int32_t dimension_count() const { return static_cast<int32_t>(bounds_.size()); }

    // Bounds of dimension `dimension` (1-based); nullopt without storage or when
    // the array has fewer dimensions.
    std::optional<int32_t> lbound(int32_t dimension = 1) const {
        if (dimension < 1 || dimension > dimension_count()) return std::nullopt;
        return bounds_[static_cast<std::size_t>(dimension - 1)].lower;
    }
    std::optional<int32_t> ubound(int32_t dimension = 1) const {
        if (dimension < 1 || dimension > dimension_count()) return std::nullopt;
        return bounds_[static_cast<std::size_t>(dimension - 1)].upper;
    }

    // Position of an element in data(), or nullopt when the indices are not one per
    // dimension or one lies outside its bounds.
    std::optional<std::size_t> offset_of(std::initializer_list<int32_t> indices) const {
        if (indices.size() != bounds_.size() || bounds_.empty()) return std::nullopt;
        std::size_t offset = 0;
        std::size_t stride = 1;
        auto d = bounds_.begin();
        for (int32_t index : indices) {
            if (index < d->lower || index > d->upper) return std::nullopt;
            offset += static_cast<std::size_t>(static_cast<int64_t>(index) - d->lower) * stride;
            stride *= static_cast<std::size_t>(static_cast<int64_t>(d->upper) - d->lower + 1);
            ++d;
        }
        return offset;
    }

    // Element access; an index outside the bounds throws std::out_of_range.
    template <class... Index>
    T& operator()(Index... indices) {
        return elements_[checked_offset({static_cast<int32_t>(indices)...})];
    }
    template <class... Index>
    const T& operator()(Index... indices) const {
        return elements_[checked_offset({static_cast<int32_t>(indices)...})];
    }

    T* data() { return elements_.data(); }
    const T* data() const { return elements_.data(); }
    std::size_t size() const { return elements_.size(); }

private:
    std::size_t checked_offset(std::initializer_list<int32_t> indices) const {
        auto offset = offset_of(indices);
        if (!offset) throw std::out_of_range("array index out of range");
        return *offset;
    }

    std::vector<ArrayBounds> bounds_;
    std::vector<T, base::LargeBlockAllocator<T>> elements_;
};
