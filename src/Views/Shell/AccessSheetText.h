#pragma once
// The Full Disk Access sheet's texts: the same for a waiting backup and a waiting measurement.
#include <QString>
#include <QVariantMap>

#include <vector>

namespace AccessSheetText {

// The fixed texts, by the name the sheet uses for each.
QVariantMap labels();

struct Step {
    int number;
    QString badge;  // the number as a plain decimal
    QString text;
    bool operator==(const Step&) const = default;
};
// The numbered instructions, in order.
std::vector<Step> steps();

}  // namespace AccessSheetText
