#pragma once
// The palette as QML reaches it: the singleton `Theme` of the kit's module.
#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "App/Theme.h"

// A gradient as QML sees it: `theme.groundGradient.top`.
struct ThemeGradient {
    Q_GADGET
    QML_VALUE_TYPE(themeGradient)
    Q_PROPERTY(QColor top MEMBER top CONSTANT)
    Q_PROPERTY(QColor bottom MEMBER bottom CONSTANT)
public:
    QColor top, bottom;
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
    Q_PROPERTY(int bodySize READ bodySize CONSTANT)
    Q_PROPERTY(int calloutSize READ calloutSize CONSTANT)
    Q_PROPERTY(int captionSize READ captionSize CONSTANT)
    // The UI font chosen at start; controls that do not take the application font use it.
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
public:
    using QObject::QObject;
    QColor ground() const { return Theme::ground.color(); }
    QColor amber() const { return Theme::amber.color(); }
    QColor mint() const { return Theme::mint.color(); }
    QColor coral() const { return Theme::coral.color(); }
    QColor ink() const { return Theme::ink.color(); }
    QColor line() const { return Theme::line.color(); }
    ThemeGradient groundGradient() const { return ThemeGradient::from(Theme::groundGradient); }
    ThemeGradient sidebarGradient() const { return ThemeGradient::from(Theme::sidebarGradient); }
    ThemeGradient amberGradient() const { return ThemeGradient::from(Theme::amberGradient); }
    ThemeGradient panelGradient() const { return ThemeGradient::from(Theme::panelGradient); }
    ThemeGradient rim() const { return ThemeGradient::from(Theme::rim); }
    QColor secondaryText() const { return Theme::secondaryText.color(); }
    QColor tertiaryText() const { return Theme::tertiaryText.color(); }
    int bodySize() const { return Theme::bodySize; }
    int calloutSize() const { return Theme::calloutSize; }
    int captionSize() const { return Theme::captionSize; }
    QString fontFamily() const;
    Q_INVOKABLE QColor brightened(const QColor& color, double amount) const;
};
