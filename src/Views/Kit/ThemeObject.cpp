/*
 * Derives colours for QML from the ones passed in and looks up the application font; nothing is
 * stored between calls.
 */
#include "Views/Kit/ThemeObject.h"

#include <QFont>
#include <QGuiApplication>

// Read from the application at the time of the call, but the property is CONSTANT, so the font has
// to be set before QML first reads it.
QString ThemeObject::fontFamily() const { return QGuiApplication::font().family(); }

QColor ThemeObject::brightened(const QColor& color, double amount) const {
    // Converted first, so that a colour given as HSV or HSL is also taken by its red, green and
    // blue.
    const QColor c = color.toRgb();
    return Theme::brightened({c.redF(), c.greenF(), c.blueF(), c.alphaF()}, amount).color();
}

QColor ThemeObject::faded(const QColor& color, double factor) const {
    QColor c = color.toRgb();
    // Scales the opacity already there: 0.8 with a factor of 0.5 gives 0.4, where withOpacity() at
    // 0.5 would give 0.5.
    c.setAlphaF(float(c.alphaF() * factor));
    return c;
}

QColor ThemeObject::withOpacity(const QColor& color, double opacity) const {
    QColor c = color.toRgb();
    c.setAlphaF(float(opacity));
    return c;
}

QColor ThemeObject::mixed(const QColor& from, const QColor& to, double amount) const {
    const QColor a = from.toRgb(), b = to.toRgb();
    // Straight interpolation without clamping, so `amount` should stay within 0 to 1. Alpha 0.2 to
    // 0.6 at 0.5 gives 0.4.
    const auto mix = [amount](double x, double y) { return float(x + (y - x) * amount); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                            mix(a.alphaF(), b.alphaF()));
}
