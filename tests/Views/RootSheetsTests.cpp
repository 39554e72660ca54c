// Which sheet the main window presents, and when it must come forward for one.
#include <gtest/gtest.h>

#include "Views/RootSheets.h"

using RootSheets::Sheet;
using Action = std::optional<AppModel::GatedAction>;

// Checks the choice between the recovery kit sheet and the access sheet, and whether the window
// must come forward. The kit wins when both are wanted, and the window comes forward only when
// there is a sheet to present and the window is not shown.
TEST(RootSheets, TheKitGoesFirstAndAHiddenWindowComesForwardForEither) {
    struct Case {
        bool kit;
        Action access;
        bool windowShown;
        Sheet sheet;
        bool forward;
    };
    // Both gated actions appear with and without the kit, and each expects the same sheet.
    const Case cases[] = {
        {false, std::nullopt, true, Sheet::none, false},
        {false, std::nullopt, false, Sheet::none, false},
        {true, std::nullopt, true, Sheet::recoveryKit, false},
        {true, std::nullopt, false, Sheet::recoveryKit, true},
        {false, AppModel::GatedAction::backup, false, Sheet::access, true},
        {false, AppModel::GatedAction::measure, true, Sheet::access, false},
        {true, AppModel::GatedAction::backup, true, Sheet::recoveryKit, false},
        {true, AppModel::GatedAction::measure, false, Sheet::recoveryKit, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RootSheets::presented(c.kit, c.access), c.sheet) << c.kit << c.access.has_value();
        EXPECT_EQ(RootSheets::bringsWindowForward(c.kit, c.access, c.windowShown), c.forward)
            << c.kit << c.access.has_value() << c.windowShown;
    }
}
