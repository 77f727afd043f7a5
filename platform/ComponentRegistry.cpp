/*
 * Keeps one entry per name with its factory and the one object made from it; get builds that
 * object lazily and lends a raw pointer, while the registry keeps ownership.
 */
#include "platform/ComponentRegistry.h"

namespace platform {

ComponentRegistry& ComponentRegistry::instance() {
    static ComponentRegistry registry;
    return registry;
}

void ComponentRegistry::register_factory(const std::string& name, Factory factory) {
    Entry& entry = entries_[name];
    entry.factory = std::move(factory);
    // Destroys the old object, so pointers get returned earlier for this name dangle.
    entry.component.reset();
}

Component* ComponentRegistry::get(const std::string& name) {
    auto it = entries_.find(name);
    if (it == entries_.end() || !it->second.factory) return nullptr;
    Entry& entry = it->second;
    if (!entry.component) {
        try {
            entry.component = entry.factory();
        } catch (...) {
            // The factory stays registered, so the next get tries again.
            entry.component.reset();
        }
    }
    return entry.component.get();
}

void ComponentRegistry::release_all() {
    for (auto& [name, entry] : entries_) entry.component.reset();
}

} // namespace platform
