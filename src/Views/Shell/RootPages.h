#pragma once
// The page the main window shows for each section, and where a view of the application's module is
// found. A page or sheet whose view the module does not hold yet has no source, and the window shows
// a plain stand-in in its place.
#include <QString>

#include "App/AppModelTypes.h"

namespace RootPages {

// The type name of the section's page: "OverviewView", "RestoreView", ...
QString page(Model::Section section);
// The address of the view's file in the module ("qrc:/qt/qml/Quillmar/SourcesView.qml"); empty
// when the module holds no view of that name.
QString source(const QString& view);

}  // namespace RootPages
