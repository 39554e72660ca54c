/*
 * Names the page of each section and finds a view's QML file among the resources built into the
 * program.
 */
#include "Views/Shell/RootPages.h"

#include <QFile>

namespace RootPages {

QString page(Model::Section section) {
    using S = Model::Section;
    switch (section) {
        case S::overview:
            return QStringLiteral("OverviewView");
        case S::restore:
            return QStringLiteral("RestoreView");
        case S::sources:
            return QStringLiteral("SourcesView");
        case S::destinations:
            return QStringLiteral("DestinationsView");
        case S::activity:
            return QStringLiteral("ActivityView");
        case S::settings:
            return QStringLiteral("SettingsView");
    }
    // Reached only by a value outside the cases above; `page` then gives an empty name.
    return {};
}

QString source(const QString& view) {
    const QString path = QStringLiteral("/qt/qml/Quillmar/") + view + QStringLiteral(".qml");
    // QFile reads resources under the ":" prefix while QML addresses them with "qrc:", so one path
    // serves both forms.
    if (!QFile::exists(QLatin1Char(':') + path)) return {};
    return QStringLiteral("qrc:") + path;
}

}  // namespace RootPages
