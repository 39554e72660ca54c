#pragma once
// The application model as the views' QML module names it: the model sits in the library below the
// views and knows nothing of QML, so the module registers it from here.
#include <QObject>
#include <QtQml/qqml.h>

#include "App/AppModel.h"

struct AppModelForeign {
    Q_GADGET
    QML_FOREIGN(AppModel)
    QML_NAMED_ELEMENT(AppModel)
    // The application makes the one model; every view receives it from the root view.
    QML_UNCREATABLE("The application model is made once by the application and handed to the views")
};
