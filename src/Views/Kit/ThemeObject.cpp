#include "Views/Kit/ThemeObject.h"

#include <QFont>
#include <QGuiApplication>

QString ThemeObject::fontFamily() const { return QGuiApplication::font().family(); }

QColor ThemeObject::brightened(const QColor& color, double amount) const {
    const QColor c = color.toRgb();
    return Theme::brightened({c.redF(), c.greenF(), c.blueF(), c.alphaF()}, amount).color();
}
