/*
 * Hands the application's palette to QML as colours, two-ended gradients and font sizes. The
 * singleton has no data of its own: its getters convert the matching Theme value when called,
 * through color() for a single colour and ThemeGradient::from() for a pair. The properties are
 * CONSTANT and have no notify signal, so a binding is not told if a value behind them changes
 * later. Colours that vary with a hover or a selection come from the invokable methods at the end,
 * which compute a new colour from their arguments. A new palette entry needs both a property line
 * and a getter with the name given after READ.
 */
#pragma once
// The palette as QML reaches it: the singleton `Theme` of the kit's module.
#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "App/Theme.h"

// A gradient as QML sees it: `theme.groundGradient.top`.
struct ThemeGradient {
    // Q_GADGET gives the struct properties that QML can read without making it a QObject, so it is
    // copied by value and has no owner. The macro leaves the access level at private, which is why
    // `public:` has to come before the fields.
    Q_GADGET
    QML_VALUE_TYPE(themeGradient)
    Q_PROPERTY(QColor top MEMBER top CONSTANT)
    Q_PROPERTY(QColor bottom MEMBER bottom CONSTANT)
  public:
    // The order matters: from() fills the fields by position, so swapping them would turn every
    // gradient upside down without a compile error.
    QColor top, bottom;
    // Both ends are converted and copied, so the result does not depend on `g` staying alive.
    static ThemeGradient from(const Theme::Gradient& g) { return {g.top.color(), g.bottom.color()}; }
};

// The palette for QML, to be registered as a singleton; every value is constant.
class ThemeObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(QColor ground READ ground CONSTANT)
    Q_PROPERTY(QColor amber READ amber CONSTANT)
    Q_PROPERTY(QColor mint READ mint CONSTANT)
    Q_PROPERTY(QColor coral READ coral CONSTANT)
    Q_PROPERTY(QColor ink READ ink CONSTANT)
    Q_PROPERTY(QColor line READ line CONSTANT)
    Q_PROPERTY(ThemeGradient groundGradient READ groundGradient CONSTANT)
    Q_PROPERTY(ThemeGradient sidebarGradient READ sidebarGradient CONSTANT)
    Q_PROPERTY(ThemeGradient amberGradient READ amberGradient CONSTANT)
    Q_PROPERTY(ThemeGradient panelGradient READ panelGradient CONSTANT)
    Q_PROPERTY(ThemeGradient rim READ rim CONSTANT)
    Q_PROPERTY(QColor secondaryText READ secondaryText CONSTANT)
    Q_PROPERTY(QColor tertiaryText READ tertiaryText CONSTANT)
    // Surfaces, strokes, shadows, lines, washes and texts, each by what it is for (App/Theme.h).
    Q_PROPERTY(QColor inset READ inset CONSTANT)
    Q_PROPERTY(QColor insetDeep READ insetDeep CONSTANT)
    Q_PROPERTY(QColor trough READ trough CONSTANT)
    Q_PROPERTY(QColor sliderRail READ sliderRail CONSTANT)
    Q_PROPERTY(QColor outlineRim READ outlineRim CONSTANT)
    Q_PROPERTY(QColor outlineRimHovered READ outlineRimHovered CONSTANT)
    Q_PROPERTY(QColor modalVeil READ modalVeil CONSTANT)
    Q_PROPERTY(QColor tipGround READ tipGround CONSTANT)
    Q_PROPERTY(QColor noteGround READ noteGround CONSTANT)
    Q_PROPERTY(QColor panelShadow READ panelShadow CONSTANT)
    Q_PROPERTY(QColor sheetShadow READ sheetShadow CONSTANT)
    Q_PROPERTY(QColor menuShadow READ menuShadow CONSTANT)
    Q_PROPERTY(QColor dialShadow READ dialShadow CONSTANT)
    Q_PROPERTY(QColor wellShadow READ wellShadow CONSTANT)
    Q_PROPERTY(QColor knobShadow READ knobShadow CONSTANT)
    Q_PROPERTY(QColor thumbShadow READ thumbShadow CONSTANT)
    Q_PROPERTY(QColor buttonShadow READ buttonShadow CONSTANT)
    Q_PROPERTY(QColor primaryShadow READ primaryShadow CONSTANT)
    Q_PROPERTY(QColor edgeShadow READ edgeShadow CONSTANT)
    Q_PROPERTY(QColor chosenShadow READ chosenShadow CONSTANT)
    Q_PROPERTY(QColor dialGlow READ dialGlow CONSTANT)
    Q_PROPERTY(QColor sidebarEdge READ sidebarEdge CONSTANT)
    Q_PROPERTY(QColor barLine READ barLine CONSTANT)
    Q_PROPERTY(QColor railLine READ railLine CONSTANT)
    Q_PROPERTY(QColor menuSeparator READ menuSeparator CONSTANT)
    Q_PROPERTY(QColor fieldBorder READ fieldBorder CONSTANT)
    Q_PROPERTY(QColor chipBorder READ chipBorder CONSTANT)
    Q_PROPERTY(QColor tipBorder READ tipBorder CONSTANT)
    Q_PROPERTY(QColor checkRing READ checkRing CONSTANT)
    Q_PROPERTY(QColor markRing READ markRing CONSTANT)
    Q_PROPERTY(QColor hoverWash READ hoverWash CONSTANT)
    Q_PROPERTY(QColor chosenWash READ chosenWash CONSTANT)
    Q_PROPERTY(QColor choiceWash READ choiceWash CONSTANT)
    Q_PROPERTY(QColor fileChosenWash READ fileChosenWash CONSTANT)
    Q_PROPERTY(QColor protectionHoverWash READ protectionHoverWash CONSTANT)
    Q_PROPERTY(QColor segmentHoverWash READ segmentHoverWash CONSTANT)
    Q_PROPERTY(QColor outlineHoverWash READ outlineHoverWash CONSTANT)
    Q_PROPERTY(QColor scrollHandle READ scrollHandle CONSTANT)
    Q_PROPERTY(QColor scrollHandleHovered READ scrollHandleHovered CONSTANT)
    Q_PROPERTY(QColor scrollHandlePressed READ scrollHandlePressed CONSTANT)
    Q_PROPERTY(QColor stopMarkPassed READ stopMarkPassed CONSTANT)
    Q_PROPERTY(QColor stopMark READ stopMark CONSTANT)
    Q_PROPERTY(QColor selection READ selection CONSTANT)
    Q_PROPERTY(QColor quietText READ quietText CONSTANT)
    Q_PROPERTY(QColor messageText READ messageText CONSTANT)
    Q_PROPERTY(QColor crumbText READ crumbText CONSTANT)
    Q_PROPERTY(QColor crumbTextHovered READ crumbTextHovered CONSTANT)
    Q_PROPERTY(QColor chevron READ chevron CONSTANT)
    Q_PROPERTY(QColor sidebarSymbol READ sidebarSymbol CONSTANT)
    Q_PROPERTY(QColor segmentText READ segmentText CONSTANT)
    Q_PROPERTY(QColor dimmedText READ dimmedText CONSTANT)
    Q_PROPERTY(QColor menuShortcutHighlighted READ menuShortcutHighlighted CONSTANT)
    Q_PROPERTY(ThemeGradient fieldRim READ fieldRim CONSTANT)
    Q_PROPERTY(ThemeGradient troughRim READ troughRim CONSTANT)
    Q_PROPERTY(ThemeGradient segmentedRim READ segmentedRim CONSTANT)
    Q_PROPERTY(ThemeGradient dialRim READ dialRim CONSTANT)
    Q_PROPERTY(ThemeGradient sheetRim READ sheetRim CONSTANT)
    Q_PROPERTY(ThemeGradient menuRim READ menuRim CONSTANT)
    Q_PROPERTY(ThemeGradient primaryRim READ primaryRim CONSTANT)
    Q_PROPERTY(ThemeGradient knobGradient READ knobGradient CONSTANT)
    Q_PROPERTY(ThemeGradient dialFaceGradient READ dialFaceGradient CONSTANT)
    Q_PROPERTY(ThemeGradient dialHubGradient READ dialHubGradient CONSTANT)
    Q_PROPERTY(int bodySize READ bodySize CONSTANT)
    Q_PROPERTY(int calloutSize READ calloutSize CONSTANT)
    Q_PROPERTY(int captionSize READ captionSize CONSTANT)
    // The UI font chosen at start; controls that do not take the application font use it.
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
  public:
    using QObject::QObject;
    // QML sees the name in the Q_PROPERTY line, not the getter's; renaming a getter means changing
    // the READ part of its property as well, or the generated meta-object code no longer compiles.
    QColor ground() const { return Theme::ground.color(); }
    QColor amber() const { return Theme::amber.color(); }
    QColor mint() const { return Theme::mint.color(); }
    QColor coral() const { return Theme::coral.color(); }
    QColor ink() const { return Theme::ink.color(); }
    QColor line() const { return Theme::line.color(); }
    // Each call builds a new pair. An expression such as `Theme.groundGradient.top` therefore
    // fetches the whole gradient and then picks one end from it.
    ThemeGradient groundGradient() const { return ThemeGradient::from(Theme::groundGradient); }
    ThemeGradient sidebarGradient() const { return ThemeGradient::from(Theme::sidebarGradient); }
    ThemeGradient amberGradient() const { return ThemeGradient::from(Theme::amberGradient); }
    ThemeGradient panelGradient() const { return ThemeGradient::from(Theme::panelGradient); }
    ThemeGradient rim() const { return ThemeGradient::from(Theme::rim); }
    // No opacity is applied here: whatever alpha the Theme value carries reaches QML unchanged.
    // Passing the result through faded() multiplies that alpha once more, while withOpacity()
    // discards it.
    QColor secondaryText() const { return Theme::secondaryText.color(); }
    QColor tertiaryText() const { return Theme::tertiaryText.color(); }
    QColor inset() const { return Theme::inset.color(); }
    QColor insetDeep() const { return Theme::insetDeep.color(); }
    QColor trough() const { return Theme::trough.color(); }
    QColor sliderRail() const { return Theme::sliderRail.color(); }
    // The resting and the hovered colour of the same stroke are separate entries. They can serve
    // as the two ends of mixed(), which at 0.5 gives the midpoint of each channel.
    QColor outlineRim() const { return Theme::outlineRim.color(); }
    QColor outlineRimHovered() const { return Theme::outlineRimHovered.color(); }
    QColor modalVeil() const { return Theme::modalVeil.color(); }
    QColor tipGround() const { return Theme::tipGround.color(); }
    QColor noteGround() const { return Theme::noteGround.color(); }
    // A shadow entry is a colour and nothing else; its blur, spread and offset have to come from
    // the item that draws it.
    QColor panelShadow() const { return Theme::panelShadow.color(); }
    QColor sheetShadow() const { return Theme::sheetShadow.color(); }
    QColor menuShadow() const { return Theme::menuShadow.color(); }
    QColor dialShadow() const { return Theme::dialShadow.color(); }
    QColor wellShadow() const { return Theme::wellShadow.color(); }
    QColor knobShadow() const { return Theme::knobShadow.color(); }
    QColor thumbShadow() const { return Theme::thumbShadow.color(); }
    QColor buttonShadow() const { return Theme::buttonShadow.color(); }
    QColor primaryShadow() const { return Theme::primaryShadow.color(); }
    QColor edgeShadow() const { return Theme::edgeShadow.color(); }
    QColor chosenShadow() const { return Theme::chosenShadow.color(); }
    QColor dialGlow() const { return Theme::dialGlow.color(); }
    // Lines, borders and rings likewise carry only a colour, so a change here cannot alter a
    // stroke's width.
    QColor sidebarEdge() const { return Theme::sidebarEdge.color(); }
    QColor barLine() const { return Theme::barLine.color(); }
    QColor railLine() const { return Theme::railLine.color(); }
    QColor menuSeparator() const { return Theme::menuSeparator.color(); }
    QColor fieldBorder() const { return Theme::fieldBorder.color(); }
    QColor chipBorder() const { return Theme::chipBorder.color(); }
    QColor tipBorder() const { return Theme::tipBorder.color(); }
    QColor checkRing() const { return Theme::checkRing.color(); }
    QColor markRing() const { return Theme::markRing.color(); }
    // To bring a wash in gradually, faded() fits better than withOpacity(), because it scales the
    // wash's own alpha. A wash of alpha 0.08 at a factor of 0.5 has alpha 0.04, and at 1 it is
    // back at its full palette strength.
    QColor hoverWash() const { return Theme::hoverWash.color(); }
    QColor chosenWash() const { return Theme::chosenWash.color(); }
    QColor choiceWash() const { return Theme::choiceWash.color(); }
    QColor fileChosenWash() const { return Theme::fileChosenWash.color(); }
    QColor protectionHoverWash() const { return Theme::protectionHoverWash.color(); }
    QColor segmentHoverWash() const { return Theme::segmentHoverWash.color(); }
    QColor outlineHoverWash() const { return Theme::outlineHoverWash.color(); }
    // The three states of the handle are independent values. This object does not know which state
    // applies; the control that reads them has to choose.
    QColor scrollHandle() const { return Theme::scrollHandle.color(); }
    QColor scrollHandleHovered() const { return Theme::scrollHandleHovered.color(); }
    QColor scrollHandlePressed() const { return Theme::scrollHandlePressed.color(); }
    // The same holds for this pair: whether a mark counts as passed is decided by the caller.
    QColor stopMarkPassed() const { return Theme::stopMarkPassed.color(); }
    QColor stopMark() const { return Theme::stopMark.color(); }
    QColor selection() const { return Theme::selection.color(); }
    QColor quietText() const { return Theme::quietText.color(); }
    QColor messageText() const { return Theme::messageText.color(); }
    // Another resting and hovered pair that mixed() can join.
    QColor crumbText() const { return Theme::crumbText.color(); }
    QColor crumbTextHovered() const { return Theme::crumbTextHovered.color(); }
    QColor chevron() const { return Theme::chevron.color(); }
    QColor sidebarSymbol() const { return Theme::sidebarSymbol.color(); }
    QColor segmentText() const { return Theme::segmentText.color(); }
    QColor dimmedText() const { return Theme::dimmedText.color(); }
    QColor menuShortcutHighlighted() const { return Theme::menuShortcutHighlighted.color(); }
    // These rims are gradients, unlike outlineRim, which is a single colour. QML has to read `top`
    // and `bottom` from them and cannot assign one directly to a property of type color.
    ThemeGradient fieldRim() const { return ThemeGradient::from(Theme::fieldRim); }
    ThemeGradient troughRim() const { return ThemeGradient::from(Theme::troughRim); }
    ThemeGradient segmentedRim() const { return ThemeGradient::from(Theme::segmentedRim); }
    ThemeGradient dialRim() const { return ThemeGradient::from(Theme::dialRim); }
    ThemeGradient sheetRim() const { return ThemeGradient::from(Theme::sheetRim); }
    ThemeGradient menuRim() const { return ThemeGradient::from(Theme::menuRim); }
    ThemeGradient primaryRim() const { return ThemeGradient::from(Theme::primaryRim); }
    // Fills use the same two-ended type as the rims. It has no room for middle stops or a
    // direction, so a fill that needs either cannot be described by ThemeGradient alone.
    ThemeGradient knobGradient() const { return ThemeGradient::from(Theme::knobGradient); }
    ThemeGradient dialFaceGradient() const { return ThemeGradient::from(Theme::dialFaceGradient); }
    ThemeGradient dialHubGradient() const { return ThemeGradient::from(Theme::dialHubGradient); }
    // Plain integers without a unit: the font property they are bound to, pixelSize or pointSize,
    // decides what they measure. Binding them to different ones would break the proportion between
    // the three sizes.
    int bodySize() const { return Theme::bodySize; }
    int calloutSize() const { return Theme::calloutSize; }
    int captionSize() const { return Theme::captionSize; }
    // Unlike the other getters it takes its value from the running application rather than from
    // Theme, and its body is in the .cpp, which keeps the QGuiApplication include out of this
    // header.
    QString fontFamily() const;
    // Passes the colour's channels and alpha with `amount` to Theme::brightened(), so the rule for
    // brightening lives with the palette and not here. The argument is left as it was and a new
    // colour is returned.
    Q_INVOKABLE QColor brightened(const QColor& color, double amount) const;
    // `color` with its opacity multiplied by `factor`: a wash or a tint that fades in with a hover
    // or a selection (0 to 1).
    Q_INVOKABLE QColor faded(const QColor& color, double factor) const;
    // `color` with the opacity `opacity`, its channels kept: a state colour's faint backing.
    Q_INVOKABLE QColor withOpacity(const QColor& color, double opacity) const;
    // From `from` (at 0) to `to` (at 1), channel by channel: a stroke or a text that brightens
    // with a hover.
    Q_INVOKABLE QColor mixed(const QColor& from, const QColor& to, double amount) const;
};
