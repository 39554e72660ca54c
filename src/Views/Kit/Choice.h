#pragma once
// One option of a segmented control or a stop of a slider (Segmented, StopSlider): the value the
// control hands back through `edited` when it is picked, and the text it shows for it, as given.
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

struct Choice {
    Q_GADGET
    QML_VALUE_TYPE(choice)
    Q_PROPERTY(QVariant value MEMBER value CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
  public:
    QVariant value;
    QString label;
    bool operator==(const Choice&) const = default;
};
