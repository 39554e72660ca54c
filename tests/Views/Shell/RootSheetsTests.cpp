// Which sheet the main window presents.
#include <gtest/gtest.h>

#include "Views/Shell/RootSheets.h"

using RootSheets::Sheet;
using Action = std::optional<AppModel::GatedAction>;

TEST(RootSheets, TheKitGoesFirstAndTheAccessSheetWaits) {
    struct Case {
        bool kit;
        Action access;
        Sheet sheet;
    };
    const Case cases[] = {
        {false, std::nullopt, Sheet::none},
        {true, std::nullopt, Sheet::recoveryKit},
        {false, AppModel::GatedAction::backup, Sheet::access},
        {false, AppModel::GatedAction::measure, Sheet::access},
        {true, AppModel::GatedAction::backup, Sheet::recoveryKit},
        {true, AppModel::GatedAction::measure, Sheet::recoveryKit},
    };
    for (const auto& c : cases) EXPECT_EQ(RootSheets::presented(c.kit, c.access), c.sheet) << c.kit << c.access.has_value();
}
