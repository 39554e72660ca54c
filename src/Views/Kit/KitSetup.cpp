/*
 * Readies QML engines for the kit in two layers: type registration and the font are set up once
 * per process, while the import path and symbol images belong to each engine. The chosen family
 * sits in one shared string, and while that is empty `prepare` runs `loadFont` itself.
 */
#include "Views/Kit/KitSetup.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlEngine>

#include "Views/Kit/KitAccessible.h"
#include "Views/Kit/MaskedFieldAccessible.h"
#include "Views/Kit/SymbolProvider.h"

extern void qml_register_types_Quillmar_Kit();

namespace KitSetup {
namespace {
QString& chosenFamily() {
    static QString family;
    return family;
}
}  // namespace

void loadFont() {
    QString family = QStringLiteral("Inter");
    if (!QFontDatabase::hasFamily(family)) {
        // Where fontconfig does not list it, the distribution's files are loaded by hand.
        const QDir dir(QStringLiteral("/usr/share/fonts/opentype/inter"));
        for (const QString& file : dir.entryList({QStringLiteral("Inter-*.otf")}, QDir::Files))
            QFontDatabase::addApplicationFont(dir.filePath(file));
    }
    // Asked again because the folder may be missing or its files may fail to load.
    if (!QFontDatabase::hasFamily(family)) family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    QFont font(family);
    font.setPixelSize(13);
    font.setStyleHint(QFont::SansSerif);
    QGuiApplication::setFont(font);
    chosenFamily() = family;
}

QString fontFamily() { return chosenFamily(); }

void prepare(QQmlEngine& engine) {
    static const bool registered = [] {
        qml_register_types_Quillmar_Kit();
        MaskedFieldAccessible::install();
        return true;
    }();
    (void)registered;
    KitAccessible::install();
    if (chosenFamily().isEmpty()) loadFont();
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The engine owns its provider and deletes it, so each gets a new one; preparing the same
    // engine twice keeps the first.
    if (!engine.imageProvider(QString::fromLatin1(Symbols::providerName)))
        engine.addImageProvider(QString::fromLatin1(Symbols::providerName), new SymbolProvider);
}

}  // namespace KitSetup
