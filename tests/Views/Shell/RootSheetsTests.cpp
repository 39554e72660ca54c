// Which sheet the main window presents.
#include <gtest/gtest.h>

#include "Views/Shell/RootSheets.h"

using RootSheets::Sheet;
using Action = std::optional<Model::GatedAction>;

TEST(RootSheets, TheKitGoesFirstAndTheAccessSheetWaits) {
    struct Case {
        bool kit;
        Action access;
        Sheet sheet;
    };
    const Case cases[] = {
        {false, std::nullopt, Sheet::None},
        {true, std::nullopt, Sheet::RecoveryKit},
        {false, Model::GatedAction::backup, Sheet::Access},
        {false, Model::GatedAction::measure, Sheet::Access},
        {true, Model::GatedAction::backup, Sheet::RecoveryKit},
        {true, Model::GatedAction::measure, Sheet::RecoveryKit},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RootSheets::presented(c.kit, c.access), c.sheet) << c.kit << c.access.has_value();
}
