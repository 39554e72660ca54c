// The kit's controls operated as a user would, by mouse and keyboard, under the offscreen platform:
// each writes only through its owner, a disabled one refuses, and the choice rules hold.
#include <gtest/gtest.h>

#include <cmath>

#include <QAccessible>
#include <QImage>

#include "QuickScene.h"
#include "Views/Kit/SymbolProvider.h"

namespace {

// Controls wired the way pages wire them: the value lives in `state`, the control asks to change it.
const QByteArray controls = R"(
import QtQuick
import Quillmar.Kit
Item {
    QtObject {
        id: state
        objectName: "state"
        property int clicks: 0
        property int iconClicks: 0
        property bool on: false
        property bool enabled: true
        property var segment: "none"
        property var stop: 99
        property int stopEdits: 0
    }
    Column {
        x: 20; y: 20; spacing: 12
        PillButton { objectName: "pill"; text: "Esegui backup ora"; enabled: state.enabled; onClicked: state.clicks++ }
        IconButton { objectName: "icon"; symbol: "xmark"; help: "Chiudi"; onClicked: state.iconClicks++ }
        Switch { objectName: "switch"; text: "Backup automatici"; isOn: state.on; enabled: state.enabled
                 onEdited: on => state.on = on }
        Segmented { objectName: "segmented"; selection: state.segment; onEdited: v => state.segment = v
                    enabled: state.enabled; Accessible.name: "Destinazione"
                    options: [{value: "local", label: "Disco"}, {value: "drive", label: "Drive"},
                              {value: "server", label: "Server"}] }
        StopSlider { objectName: "slider"; width: 200; selection: state.stop; enabled: state.enabled
                     onEdited: v => { state.stop = v; state.stopEdits++ }
                     options: [{value: 1, label: "1 ora"}, {value: 2, label: "2 ore"},
                               {value: 6, label: "6 ore"}, {value: 24, label: "24 ore"}] }
        CheckBox { objectName: "check"; isOn: state.on }
    }
}
)";

// Each test gets its own fixture and so a freshly loaded scene: no clicks, focus or values carry
// over from one test to the next. Input goes in through the scene, and the result is read back
// from the `state` object, which is what shows that a control reached its owner and did not merely
// change itself.
struct KitControls : ::testing::Test {
    Quick::Scene scene{{480, 420}};
    // Borrowed from the loaded tree, so it is valid only as long as that tree is. A test that
    // loaded other QML into the scene would have to look it up again.
    QObject* state = nullptr;
    void SetUp() override {
        scene.load(controls);
        state = scene.root()->findChild<QObject*>("state");
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests may
        // dereference `state` without checking it.
        ASSERT_TRUE(state);
    }
    // Qt answers an unknown property name with an invalid QVariant, which converts to 0, false or
    // an empty string. A misspelt name therefore looks like an untouched value and does not fail
    // by itself.
    QVariant value(const char* name) const { return state->property(name); }
    // Names such as segment0, stopTrack and stopLabel1 are not in the QML above: they come from
    // inside the controls, so renaming those inner items breaks these tests.
    QQuickItem* item(const char* name) { return scene.find(name); }
};

}  // namespace

// The count runs 1 after the click, 2 after Space, 3 after Return, and must still be 3 after a
// click and a Space on the disabled pill.
TEST_F(KitControls, PillButtonRunsOncePerClickOrKeyAndRefusesWhileDisabled) {
    QQuickItem* pill = item("pill");
    scene.click(pill);
    EXPECT_EQ(value("clicks").toInt(), 1);
    // Keys go to whichever item has active focus, so focus is given outright and does not depend
    // on what the click did.
    pill->forceActiveFocus(Qt::TabFocusReason);
    scene.key(Qt::Key_Space);
    scene.key(Qt::Key_Return);
    EXPECT_EQ(value("clicks").toInt(), 3);
    EXPECT_DOUBLE_EQ(pill->opacity(), 1);

    state->setProperty("enabled", false);
    // The change travels from `state` through the pill's `enabled` binding. The input below means
    // something only once the pill itself reports that it is disabled.
    ASSERT_TRUE(Quick::until([&] { return !pill->isEnabled(); }));
    scene.click(pill);
    scene.key(Qt::Key_Space);
    EXPECT_EQ(value("clicks").toInt(), 3);
    EXPECT_DOUBLE_EQ(pill->opacity(), 0.38);
    scene.hover(pill);
    // Nothing to wait for: it must stay dark for as long as brightening takes.
    Quick::settle(200);
    EXPECT_DOUBLE_EQ(pill->property("hover").toDouble(), 0) << "a disabled pill does not brighten under the pointer";
}

TEST_F(KitControls, PressedPillShrinksAndALargeOneGrowsUnderThePointer) {
    QQuickItem* pill = item("pill");
    scene.hover(pill);
    // `hover` is a number that runs from 0 to 1, so the wait is for its end value. The scale is
    // read only then, when any growth would have shown.
    ASSERT_TRUE(Quick::until([&] { return pill->property("hover").toDouble() == 1; })) << "it brightens";
    EXPECT_DOUBLE_EQ(pill->scale(), 1) << "a regular pill only brightens";

    // The pointer is still over the pill from the hover above, so becoming large is enough to make
    // it grow.
    pill->setProperty("large", true);
    // The result of this wait is dropped on purpose: if it times out, the expectation below fails
    // and prints the scale that was actually reached.
    Quick::until([&] { return std::abs(pill->scale() - 1.025) < 1e-6; });
    EXPECT_NEAR(pill->scale(), 1.025, 1e-6);
    scene.press(pill);
    Quick::until([&] { return std::abs(pill->scale() - 0.97) < 1e-6; });
    EXPECT_NEAR(pill->scale(), 0.97, 1e-6) << "pressed wins over hovered";
    // Letting go over the pill completes the press as one click, which the count below confirms.
    scene.release(pill);
    EXPECT_EQ(value("clicks").toInt(), 1);
}

// The press is split into its two halves so that the scale can be looked at while the button is
// down. A whole click would be over before there was anything to see.
TEST_F(KitControls, AHeldIconButtonSinksAndComesBackOnRelease) {
    QQuickItem* icon = item("icon");
    scene.hover(icon);
    ASSERT_TRUE(Quick::until([&] { return icon->property("hovered").toBool(); }));
    EXPECT_DOUBLE_EQ(icon->scale(), 1);
    scene.press(icon);
    // Only a bound is asked for here, not the exact pressed scale, so the depth of the sinking can
    // be tuned below 0.95 without touching this test.
    Quick::until([&] { return icon->scale() < 0.95; });
    EXPECT_LT(icon->scale(), 0.95) << "held down it must look held";
    scene.release(icon);
    Quick::until([&] { return icon->scale() == 1; });
    EXPECT_DOUBLE_EQ(icon->scale(), 1);
    // Hovering and holding count for nothing: one press with its release gives one click.
    EXPECT_EQ(value("iconClicks").toInt(), 1);
}

// The value goes off, on by click, off by Space, on by Return, then off again by a direct write to
// `state`. Each step starts from the result of the one before, so they cannot be reordered freely.
TEST_F(KitControls, SwitchWritesTheOppositeThroughItsOwnerAndIgnoresClicksWhileDisabled) {
    QQuickItem* sw = item("switch");
    scene.click(sw);
    EXPECT_TRUE(value("on").toBool());
    // The check box is bound to `state.on` and knows nothing of the switch, so it can follow only
    // if the edit arrived in `state`.
    EXPECT_TRUE(item("check")->property("isOn").toBool()) << "the check box shows the bound state";
    sw->forceActiveFocus(Qt::TabFocusReason);
    scene.key(Qt::Key_Space);
    EXPECT_FALSE(value("on").toBool());
    scene.key(Qt::Key_Return);
    EXPECT_TRUE(value("on").toBool());
    // The model changing by itself moves the switch too: nothing broke its binding.
    state->setProperty("on", false);
    // Had the switch assigned its own `isOn` when clicked, that assignment would have replaced the
    // QML binding and this would still read true.
    EXPECT_FALSE(sw->property("isOn").toBool());

    state->setProperty("enabled", false);
    ASSERT_TRUE(Quick::until([&] { return !sw->isEnabled(); }));
    scene.click(sw);
    // The value was false before the click, so a click that got through would have turned it to
    // true.
    EXPECT_FALSE(value("on").toBool());
    EXPECT_DOUBLE_EQ(sw->opacity(), 0.38);
}

TEST_F(KitControls, SegmentedShowsNoSegmentForAnUnknownValueAndSelectsByClickOrArrow) {
    QQuickItem* row = item("segmented");
    // `state.segment` starts as "none", which equals none of the three option values. The row must
    // show that as -1 and not fall back to its first segment.
    EXPECT_EQ(row->property("selectedIndex").toInt(), -1);
    for (const char* name : {"segment0", "segment1", "segment2"})
        EXPECT_FALSE(item(name)->property("selected").toBool()) << name;

    scene.click(item("segment1"));
    EXPECT_EQ(value("segment").toString(), "drive");
    EXPECT_TRUE(item("segment1")->property("selected").toBool());

    // Focus belongs to the row and not to a single segment; the arrows then move the selection
    // from the segment clicked above, index 1.
    row->forceActiveFocus(Qt::TabFocusReason);
    scene.key(Qt::Key_Right);
    EXPECT_EQ(value("segment").toString(), "server");
    // The selection is already at index 2, the last of three. Another step right must neither wrap
    // round to "local" nor clear the choice.
    scene.key(Qt::Key_Right);
    EXPECT_EQ(value("segment").toString(), "server") << "held at the end";
    scene.key(Qt::Key_Left);
    EXPECT_EQ(value("segment").toString(), "drive");
}

TEST_F(KitControls, StopSliderMarksTheFirstStopWithoutWritingAndWritesOnlyNewStops) {
    QQuickItem* slider = item("slider");
    QQuickItem* track = item("stopTrack");
    // The model holds 99, which is not among the stops 1, 2, 6 and 24. Index 0 is only what is
    // displayed; the model keeps 99 until the user acts.
    EXPECT_EQ(slider->property("index").toInt(), 0) << "unmatched: the first stop is shown";
    EXPECT_EQ(value("stop").toInt(), 99) << "and nothing is written";

    // Four stops over 200: a press at 149 and a drag onwards pick by the slot under the pointer.
    scene.press(track, {149, 12});
    // Each slot is 200 / 4 = 50 wide and 149 / 50 = 2.98, so the press lands in slot 2, whose
    // value is 6.
    EXPECT_EQ(value("stop").toInt(), 6);
    scene.dragTo(track, {120, 12});  // still the third slot
    // 120 / 50 = 2.4 is slot 2 again, so the count stays at the one edit the press made.
    EXPECT_EQ(value("stopEdits").toInt(), 1) << "moving within the current slot writes nothing";
    scene.dragTo(track, {-10, 12});
    // Left of the track the position is held to slot 0, and right of it, at 260 below, to slot 3.
    // A drag may leave the control without losing its grip.
    EXPECT_EQ(value("stop").toInt(), 1);
    scene.dragTo(track, {260, 12});
    EXPECT_EQ(value("stop").toInt(), 24);
    scene.release(track, {260, 12});
    // The three edits are 6, 1 and 24. Letting go where the last drag ended adds none.
    EXPECT_EQ(value("stopEdits").toInt(), 3);

    scene.click(item("stopLabel1"));
    EXPECT_EQ(value("stop").toInt(), 2);
    slider->forceActiveFocus(Qt::TabFocusReason);
    // The label click left the slider on index 1, so Right goes to index 2, value 6. Home then
    // jumps to the first stop, where a further Left stays put.
    scene.key(Qt::Key_Right);
    EXPECT_EQ(value("stop").toInt(), 6);
    scene.key(Qt::Key_Home);
    EXPECT_EQ(value("stop").toInt(), 1);
    scene.key(Qt::Key_Left);
    EXPECT_EQ(value("stop").toInt(), 1);
}

TEST_F(KitControls, TabReachesEachControlAndIconButtonsAnswerKeys) {
    QQuickItem* icon = item("icon");
    // Focus starts at the root so that the first Tab enters the controls from the beginning of
    // their order.
    scene.root()->forceActiveFocus();
    std::vector<QString> reached;
    for (int i = 0; i < 5; ++i) {
        scene.tab();
        // With no focus item an empty name is recorded, so a gap in the Tab chain shows up as a
        // mismatch in the list and not as a crash.
        reached.push_back(scene.window().activeFocusItem() ? scene.window().activeFocusItem()->objectName() : "");
    }
    EXPECT_EQ(reached, (std::vector<QString>{"pill", "icon", "switch", "segmented", "slider"}));
    icon->forceActiveFocus(Qt::TabFocusReason);
    // Key_Enter is the keypad's key, distinct from the Key_Return used in the other tests. It
    // gives one click and the mouse the second.
    scene.key(Qt::Key_Enter);
    scene.click(icon);
    EXPECT_EQ(value("iconClicks").toInt(), 2);
}

TEST_F(KitControls, ControlsTellAccessibilityTheirTextRoleAndTrueState) {
    struct Case {
        const char* item;
        QAccessible::Role role;
        QString name;
    };
    // Turned on before anything is queried, so that the checked state read further down has a true
    // value to report and then to lose.
    state->setProperty("on", true);
    // The slider's expected name is "1 ora" because 99 matches no stop and the first one is shown:
    // its name is the label of the marked stop.
    const Case cases[] = {
        {"pill", QAccessible::Button, "Esegui backup ora"},
        {"icon", QAccessible::Button, "Chiudi"},
        {"switch", QAccessible::CheckBox, "Backup automatici"},
        {"segmented", QAccessible::PageTabList, "Destinazione"},
        {"segment0", QAccessible::PageTab, "Disco"},
        {"slider", QAccessible::Slider, "1 ora"},
    };
    for (const auto& c : cases) {
        // Qt keeps the interface in its own cache and owns it, so it must not be deleted here.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item(c.item));
        ASSERT_TRUE(a) << c.item;
        EXPECT_EQ(a->role(), c.role) << c.item;
        EXPECT_EQ(a->text(QAccessible::Name), c.name) << c.item;
        EXPECT_FALSE(a->state().disabled) << c.item;
    }
    // Queries afresh on each call, so it reports the state of the moment. It does not check for
    // null and relies on the loop above having found an interface for each name used here.
    const auto state_of = [&](const char* name) { return QAccessible::queryAccessibleInterface(item(name))->state(); };
    EXPECT_TRUE(state_of("switch").checkable);
    EXPECT_TRUE(state_of("switch").checked);
    scene.click(item("switch"));
    EXPECT_FALSE(state_of("switch").checked) << "the tick read is the one shown";

    // Disabled, each says so, the segments inside the row included.
    state->setProperty("enabled", false);
    Quick::until([&] { return state_of("pill").disabled; });
    for (const char* name : {"pill", "switch", "segmented", "segment0", "slider"})
        EXPECT_TRUE(state_of(name).disabled) << name;
    // The icon button is the one control here that is checked without an `enabled` binding to
    // `state`, so it must not be swept along with the others.
    EXPECT_FALSE(state_of("icon").disabled);
    state->setProperty("enabled", true);
    Quick::until([&] { return !state_of("pill").disabled; });
    EXPECT_FALSE(state_of("pill").disabled);
}

// Shows that the computed sizes arrive at real items, through the controls' own bindings. The
// flow, with a spacing of 8, fits 40 + 8 + 40 = 88 into its width of 100; a third child would
// reach 136 and so wraps.
TEST(KitViews, LayoutRulesReachTheItems) {
    Quick::Scene scene({600, 300});
    scene.load(R"(
import QtQuick
import Quillmar.Kit
Item {
    Meter { objectName: "meter"; width: 300; fraction: 0.5 }
    Meter { objectName: "empty"; y: 10; width: 300; fraction: 0 }
    Panel { objectName: "plain"; y: 20; width: 300; Label { text: "x" } }
    Panel { objectName: "titled"; y: 100; width: 300; title: "Destinazioni"; Label { text: "x" } }
    FlowLayout {
        objectName: "flow"; y: 200; width: 100; spacing: 8
        Rectangle { implicitWidth: 40; implicitHeight: 20 }
        Rectangle { implicitWidth: 40; implicitHeight: 20 }
        Rectangle { objectName: "third"; implicitWidth: 40; implicitHeight: 20 }
    }
    TimeDial { objectName: "small"; size: 86; value: "5 min"; caption: "dall'ultimo backup" }
    TimeDial { objectName: "large"; x: 100; size: 236; value: "5 min"; caption: "dall'ultimo backup" }
}
)");
    EXPECT_DOUBLE_EQ(scene.find("meter")->findChild<QQuickItem*>("meterFill")->width(), 150);
    // Even an empty meter keeps a fill 6 wide, so it is not reduced to nothing.
    EXPECT_DOUBLE_EQ(scene.find("empty")->findChild<QQuickItem*>("meterFill")->width(), 6);
    EXPECT_FALSE(scene.find("plain")->findChild<QQuickItem*>("panelEyebrow")->isVisible());
    EXPECT_TRUE(scene.find("titled")->findChild<QQuickItem*>("panelEyebrow")->isVisible());
    QQuickItem* third = scene.find("third");
    // The second row starts below the first row's height plus the spacing, 20 + 8 = 28, and ends
    // at 48, the implicit height expected next.
    EXPECT_EQ(third->position(), QPointF(0, 28));
    EXPECT_DOUBLE_EQ(scene.find("flow")->implicitHeight(), 48);
    // The two dials differ only in size and position, so it is the size that hides the caption at
    // 86 and shows it at 236.
    EXPECT_FALSE(scene.find("small")->findChild<QQuickItem*>("dialCaption")->isVisible());
    EXPECT_TRUE(scene.find("large")->findChild<QQuickItem*>("dialCaption")->isVisible());
}

// The captions are the backup's phases and the idle texts; the longest once ended in an ellipsis.
TEST(KitViews, TheDialsCaptionsFitWholeInsideItsDisc) {
    Quick::Scene scene({300, 300});
    QQuickItem* dial = scene.load(R"(
import QtQuick
import Quillmar.Kit
TimeDial { size: 236; value: "96%" }
)");
    QQuickItem* caption = dial->findChild<QQuickItem*>("dialCaption");
    ASSERT_TRUE(caption);
    // The inner disc is inset by 0.17 of the size on each side.
    const QPointF centre(118, 118);
    // 118 - 40.12 leaves a radius of 77.88. The inset is repeated here by hand, so it has to
    // change together with the dial's.
    const double discRadius = 118 - 0.17 * 236;
    for (const char* text : {"Pulizia delle versioni vecchie", "Verifica dell'integrità", "Scansione dei file",
                             "dall'ultimo backup", "nessun backup"}) {
        dial->setProperty("caption", QString::fromUtf8(text));
        // The text must have followed the property before it is measured, or the measurements
        // would belong to the caption of the previous round.
        ASSERT_TRUE(Quick::until([&] { return caption->property("text").toString() == QString::fromUtf8(text); }));
        Quick::flush();
        EXPECT_FALSE(caption->property("truncated").toBool()) << text;
        // Measures the text as laid out, not the caption item, whose own width may be larger.
        // Mapping it into the dial's coordinates lets it be compared with the disc.
        const QRectF box = caption->mapRectToItem(dial, QRectF(0, 0, caption->property("contentWidth").toDouble(),
                                                               caption->property("contentHeight").toDouble()));
        // Only the width is taken from the box sideways: the text is placed around the dial's
        // centre line, whatever the caption item's left edge is.
        const double left = centre.x() - box.width() / 2, right = centre.x() + box.width() / 2;
        // A disc is convex, so a rectangle lies inside it once all four corners do.
        for (const QPointF corner : {QPointF(left, box.top()), QPointF(right, box.top()), QPointF(left, box.bottom()),
                                     QPointF(right, box.bottom())})
            EXPECT_LT(QLineF(centre, corner).length(), discRadius) << text;
    }
}

TEST(Symbols, EveryListedSymbolIsBundledAndDrawsInItsColour) {
    // No scene is created in this test, so the application has to be brought up separately before
    // anything is rendered.
    Quick::ensureApplication();
    const QStringList names = Symbols::names();
    // Guards the loop: an empty list would otherwise pass without checking a single symbol.
    ASSERT_GE(names.size(), 25);
    for (const QString& name : names) {
        EXPECT_TRUE(Symbols::known(name)) << name.toStdString();
        const QImage image = Symbols::render(name, {24, 24}, QColor(250, 189, 66));
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Only nearly opaque pixels are judged. At soft edges the colour is recovered from
                // few alpha levels and may be further off than the tolerance of 2 allows.
                if (c.alpha() > 200) {
                    ++inked;
                    EXPECT_NEAR(c.red(), 250, 2) << name.toStdString();
                    EXPECT_NEAR(c.green(), 189, 2) << name.toStdString();
                    EXPECT_NEAR(c.blue(), 66, 2) << name.toStdString();
                }
            }
        // Colour checks alone would pass on a blank picture, so some solid ink is required as
        // well.
        EXPECT_GT(inked, 10) << name.toStdString();
    }
    // A name nobody bundled still shows something rather than an empty gap.
    EXPECT_FALSE(Symbols::known("no.such.symbol"));
    EXPECT_EQ(Symbols::render("no.such.symbol", {24, 24}, Qt::white),
              Symbols::render(Symbols::placeholder, {24, 24}, Qt::white));
    // A name written like a file path must be as unknown as any other that is not listed.
    EXPECT_FALSE(Symbols::known("../symbols.tsv"));
}
