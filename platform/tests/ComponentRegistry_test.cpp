#include "platform/ComponentRegistry.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct Counter : platform::Component {
    virtual int value() const { return 42; }
};
struct Other : platform::Component {};

TEST(ComponentRegistry, ComponentIsMadeOnceByNameAndDroppedOnRelease) {
    platform::ComponentRegistry registry;
    int made = 0;
    registry.register_factory("counter", [&made] {
        ++made;
        return std::make_unique<Counter>();
    });
    Counter* first = registry.get_as<Counter>("counter");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(registry.get_as<Counter>("counter"), first);
    EXPECT_EQ(made, 1);
    registry.release_all();
    ASSERT_NE(registry.get_as<Counter>("counter"), nullptr);
    EXPECT_EQ(made, 2);
}

TEST(ComponentRegistry, MissingOrFailingComponentsGiveNone) {
    platform::ComponentRegistry registry;
    registry.register_factory("throws", []() -> std::unique_ptr<platform::Component> {
        throw std::runtime_error("cannot start");
    });
    registry.register_factory("empty", [] { return std::unique_ptr<platform::Component>(); });
    registry.register_factory("other", [] { return std::make_unique<Other>(); });
    EXPECT_EQ(registry.get("unknown"), nullptr);
    EXPECT_EQ(registry.get("throws"), nullptr);
    EXPECT_EQ(registry.get("empty"), nullptr);
    EXPECT_NE(registry.get("other"), nullptr);
    EXPECT_EQ(registry.get_as<Counter>("other"), nullptr);  // not the interface asked for
}

TEST(ComponentRegistry, ANewFactoryReplacesTheComponentMadeBefore) {
    platform::ComponentRegistry registry;
    registry.register_factory("c", [] { return std::make_unique<Counter>(); });
    ASSERT_NE(registry.get_as<Counter>("c"), nullptr);
    registry.register_factory("c", [] { return std::make_unique<Other>(); });
    EXPECT_EQ(registry.get_as<Counter>("c"), nullptr);
    EXPECT_NE(registry.get_as<Other>("c"), nullptr);
}

} // namespace
