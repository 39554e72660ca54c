#pragma once
// What every QML engine of the application needs before it loads a view: the kit's module, the
// symbol images, the UI font, and what assistive tools are told of masked fields.
#include <QString>

class QQmlEngine;

namespace KitSetup {
// The UI font for the whole application: Inter when it is installed, else the system's sans.
// Sizes are set in pixels by each text. Call once the application object exists.
void loadFont();
// The family `loadFont` chose.
QString fontFamily();
// Registers the kit's types and masked fields' accessible objects (once per process) and the
// symbol provider with `engine`.
void prepare(QQmlEngine& engine);
}  // namespace KitSetup
