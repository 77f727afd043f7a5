// The pins on item byte blocks: a count per pinned block, and whether its vector
// has already given it back.
#include "app/scene/ItemBytes.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace item_bytes {

namespace {

struct Pin {
    std::size_t count = 0;
    bool given_back = false;
};

struct Pins {
    std::mutex lock;
    std::unordered_map<const void*, Pin> blocks;
    // Read without the lock by give_back: most blocks are freed while none is pinned.
    std::atomic<std::size_t> pinned{0};
};

// Never destroyed: item lists that are statics give their blocks back at exit.
Pins& pins() {
    static Pins* const p = new Pins;
    return *p;
}

} // namespace

void pin(const void* block) {
    if (block == nullptr) return;
    Pins& p = pins();
    std::lock_guard<std::mutex> guard(p.lock);
    Pin& entry = p.blocks[block];
    entry.count += 1;
    p.pinned.store(p.blocks.size());
}

void unpin(const void* block) {
    Pins& p = pins();
    bool free_it = false;
    {
        std::lock_guard<std::mutex> guard(p.lock);
        const auto found = p.blocks.find(block);
        if (found == p.blocks.end()) return;
        if (--found->second.count > 0) return;
        free_it = found->second.given_back;
        p.blocks.erase(found);
        p.pinned.store(p.blocks.size());
    }
    if (free_it) ::operator delete(const_cast<void*>(block));
}

std::size_t pinned_blocks() {
    Pins& p = pins();
    std::lock_guard<std::mutex> guard(p.lock);
    return p.blocks.size();
}

std::size_t released_pinned_blocks() {
    Pins& p = pins();
    std::lock_guard<std::mutex> guard(p.lock);
    std::size_t count = 0;
    for (const auto& entry : p.blocks) count += entry.second.given_back ? 1 : 0;
    return count;
}

void give_back(void* block) noexcept {
    if (block == nullptr) return;
    Pins& p = pins();
    if (p.pinned.load() > 0) {
        std::lock_guard<std::mutex> guard(p.lock);
        const auto found = p.blocks.find(block);
        if (found != p.blocks.end()) {
            found->second.given_back = true;
            return;
        }
    }
    ::operator delete(block);
}

} // namespace item_bytes
