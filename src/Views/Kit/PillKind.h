#pragma once
// What a capsule button (PillButton) is: the main action of its view (amber), a bordered one, or a
// quiet one on the panel's ground. Presenters that choose a button's look hand QML one of these.
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace PillKind {
Q_NAMESPACE
QML_ELEMENT

enum class Kind { Primary, Outline, Quiet };
Q_ENUM_NS(Kind)

}  // namespace PillKind
