/*
 * Readies each engine it is given, while registering the module's types once per process.
 */
#include "Views/ViewsSetup.h"

#include <QQmlEngine>

#include "Views/Kit/KitSetup.h"
#include "Views/Restore/FileIconProvider.h"

extern void qml_register_types_Quillmar();

namespace ViewsSetup {

void prepare(QQmlEngine& engine) {
    KitSetup::prepare(engine);
    static const bool registered = [] {
        qml_register_types_Quillmar();
        return true;
    }();
    (void)registered;
    // Providers belong to one engine, which takes ownership; the check keeps a repeated call from
    // replacing it.
    if (!engine.imageProvider(QString::fromLatin1(FileIcon::providerName)))
        engine.addImageProvider(QString::fromLatin1(FileIcon::providerName), new FileIconProvider);
}

}  // namespace ViewsSetup
