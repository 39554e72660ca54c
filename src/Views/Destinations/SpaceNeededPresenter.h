#pragma once
// The space estimate at the top of the destinations page, bound to the live model: the size of the
// first backup, the room the kept versions will take, and the button that measures the folders.
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "App/AppModel.h"
#include "Views/Destinations/DestinationsText.h"
#include "Views/ViewPresenter.h"

class SpaceNeededPresenter : public ViewPresenter {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString title READ title CONSTANT)

    Q_PROPERTY(QString firstLabel READ firstLabel NOTIFY changed)
    Q_PROPERTY(QString firstValue READ firstValue NOTIFY changed)
    Q_PROPERTY(QString firstNote READ firstNote NOTIFY changed)
    Q_PROPERTY(bool firstDimmed READ firstDimmed NOTIFY changed)

    // With the rule beside it.
    Q_PROPERTY(bool versionsShown READ versionsShown NOTIFY changed)
    Q_PROPERTY(QString versionsLabel READ versionsLabel NOTIFY changed)
    Q_PROPERTY(QString versionsValue READ versionsValue NOTIFY changed)
    Q_PROPERTY(QString versionsNote READ versionsNote NOTIFY changed)

    // The progress indicator while measuring, else the measure button: "Misura le cartelle"
    // (primary) or "Misura di nuovo" (quiet).
    Q_PROPERTY(bool progressShown READ progressShown NOTIFY changed)
    Q_PROPERTY(QString measureTitle READ measureTitle NOTIFY changed)
    Q_PROPERTY(bool measurePrimary READ measurePrimary NOTIFY changed)

  public:
    explicit SpaceNeededPresenter(QObject* parent = nullptr);

    static QString title() { return DestinationsText::spaceTitle(); }
    QString firstLabel() const { return panel_.first.label; }
    QString firstValue() const { return panel_.first.value; }
    QString firstNote() const { return panel_.first.note; }
    bool firstDimmed() const { return panel_.first.dimmed; }
    bool versionsShown() const { return panel_.versionsShown; }
    QString versionsLabel() const { return panel_.versions.label; }
    QString versionsValue() const { return panel_.versions.value; }
    QString versionsNote() const { return panel_.versions.note; }
    bool progressShown() const { return panel_.control == DestinationsText::MeasureControl::progress; }
    QString measureTitle() const { return panel_.measureTitle; }
    bool measurePrimary() const { return panel_.control == DestinationsText::MeasureControl::measure; }

    // Behind the Full Disk Access gate, as the folders page's button.
    Q_INVOKABLE void measure();

  private:
    void recompute() override;

    DestinationsText::SpaceNeeded panel_;
};
