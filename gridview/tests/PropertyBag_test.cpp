// The persisted-property bag: names without regard to case, defaults not kept.
#include "gridview/viewer/PropertyBag.h"

#include <QFont>

#include <gtest/gtest.h>

namespace {

using Tessaly::PropertyBag;

TEST(PropertyBag, NamesIgnoreCaseAndDefaultsAreNotKept) {
    PropertyBag bag;
    bag.WriteProperty("titlefont", QFont("MS Sans Serif", 8));
    bag.WriteProperty("MarkerSize", 7, 5);
    bag.WriteProperty("DrawWidth", 1, 1);
    EXPECT_EQ(bag.count(), 2);
    EXPECT_TRUE(bag.contains("TitleFont"));
    EXPECT_EQ(bag.ReadProperty("TITLEFONT").value<QFont>().family(), "MS Sans Serif");
    EXPECT_EQ(bag.ReadProperty("markersize", 5).toInt(), 7);
    EXPECT_EQ(bag.ReadProperty("DrawWidth", 1).toInt(), 1);
    EXPECT_FALSE(bag.ReadProperty("Missing").isValid());
    bag.WriteProperty("MARKERSIZE", 5, 5);  // back to its default: dropped, whatever the spelling
    EXPECT_FALSE(bag.contains("markersize"));
}

} // namespace
