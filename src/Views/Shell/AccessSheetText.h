#pragma once
// The Full Disk Access sheet's texts: the same for a waiting backup and a waiting measurement.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

// The fixed texts, by the name the sheet uses for each.
struct AccessSheetLabels {
    Q_GADGET
    QML_VALUE_TYPE(accessSheetLabels)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString close MEMBER close CONSTANT)
    Q_PROPERTY(QString explanation MEMBER explanation CONSTANT)
    Q_PROPERTY(QString continueWithout MEMBER continueWithout CONSTANT)
    Q_PROPERTY(QString openSettings MEMBER openSettings CONSTANT)
  public:
    QString title, subtitle, close, explanation, continueWithout, openSettings;
    bool operator==(const AccessSheetLabels&) const = default;
};

namespace AccessSheetText {

AccessSheetLabels labels();

struct Step {
    Q_GADGET
    QML_VALUE_TYPE(accessStep)
    Q_PROPERTY(int number MEMBER number CONSTANT)
    Q_PROPERTY(QString badge MEMBER badge CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
  public:
    int number;
    QString badge;  // the number as a plain decimal
    QString text;
    bool operator==(const Step&) const = default;
};
// The numbered instructions, in order.
std::vector<Step> steps();

}  // namespace AccessSheetText
