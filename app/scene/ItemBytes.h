#pragma once
// ItemBytes: the storage of an item's graphic records (ThreeD_Graphic_Item's
// BinaryData), a byte vector whose blocks can be pinned.
//
// A big mesh record is drawn through a buffer object made over its arrays where
// they lie in the item's bytes (Module_OpenGL_graphics_buffers.h), so that a
// model of hundreds of MB is not held twice, once by the item and once by the
// buffer. The buffer reads the block for as long as it lives, so the block is
// pinned meanwhile: a vector that gives a pinned block back (destroyed,
// reassigned, grown) leaves it to its pins, and the block is freed when the last
// pin goes. A list drawn after its item's bytes were replaced still reads the
// bytes it was made from, as a display list keeps its own copy.
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace item_bytes {

// One more pin on the block that starts at `block` (the data() of an ItemBytes).
void pin(const void* block);
// One pin fewer; a block that its vector gave back while pinned is freed with
// its last pin. A block that was never pinned is left alone.
void unpin(const void* block);
// Blocks pinned now, and those among them that their vectors have given back.
std::size_t pinned_blocks();
std::size_t released_pinned_blocks();

// The allocator's way back: frees the block unless it is pinned.
void give_back(void* block) noexcept;

} // namespace item_bytes

template <class T>
struct ItemBytesAllocator {
    using value_type = T;
    ItemBytesAllocator() noexcept = default;
    template <class U>
    ItemBytesAllocator(const ItemBytesAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
    void deallocate(T* p, std::size_t) noexcept { item_bytes::give_back(p); }
    friend bool operator==(const ItemBytesAllocator&, const ItemBytesAllocator&) noexcept { return true; }
};

using ItemBytes = std::vector<std::uint8_t, ItemBytesAllocator<std::uint8_t>>;
