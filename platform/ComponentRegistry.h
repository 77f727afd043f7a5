#pragma once
// Outside components created by name. Where the program once created a
// component by its class identifier (the iso-surface builder, the facet-body
// splitter and clipper, the modelling-input preparer), it asks this registry
// for the component by name: the first request creates it through the factory
// registered under that name, later requests return the same object. A name with
// no factory, or a factory that fails, gives no component, and the caller takes
// its own "could not create" path.
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform {

// What every registered component derives from.
class Component {
public:
    virtual ~Component() = default;
};

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    // The program's one registry, holding the built-in factories.
    static ComponentRegistry& instance();

    // Registers (or replaces) the factory for `name`; a component already made
    // under that name is dropped, so the next request uses the new factory.
    void register_factory(const std::string& name, Factory factory);

    // The component registered under `name`, made on first request; nullptr when
    // there is no factory, the factory fails or throws.
    Component* get(const std::string& name);

    // The component as the interface the caller drives; nullptr as above or when
    // the component does not implement it.
    template <class T>
    T* get_as(const std::string& name) {
        return dynamic_cast<T*>(get(name));
    }

    // Drops every component made so far (the factories stay): the program's
    // shutdown, and tests that need a fresh component.
    void release_all();

private:
    struct Entry {
        Factory factory;
        std::unique_ptr<Component> component;
    };
    std::map<std::string, Entry> entries_;
};

} // namespace platform
