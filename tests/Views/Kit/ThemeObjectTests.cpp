/*
 * Checks that the palette object publishes its colours and gradients as meta-object properties
 * equal to the Theme constants.
 */
#include <gtest/gtest.h>

#include <QMetaProperty>

#include "Views/Kit/ThemeObject.h"

// QML reaches the palette only through the meta-object, so read it that way.
TEST(Theme, ObjectExposesColoursAndGradientsAsProperties) {
    ThemeObject theme;
    EXPECT_EQ(theme.property("amber").value<QColor>(), Theme::amber.color());
    const auto rim = theme.property("rim").value<ThemeGradient>();
    EXPECT_EQ(rim.top, Theme::rim.top.color());
    EXPECT_EQ(rim.bottom, Theme::rim.bottom.color());
    const auto* meta = theme.metaObject();
    for (const char* name : {"ground", "mint", "coral", "ink", "line", "groundGradient", "sidebarGradient",
                             "amberGradient", "panelGradient"}) {
        const int i = meta->indexOfProperty(name);
        // indexOfProperty gives -1 for an unknown name, so the assert ends the test before that
        // index is used to fetch a property.
        ASSERT_GE(i, 0) << name;
        EXPECT_TRUE(meta->property(i).isConstant()) << name;
    }
}
