#pragma once
// The local disk panel bound to the live model: the chosen folder, its volume's space, a disk that
// is not connected, the same-disk caution and the folder button.
#include <QtQml/qqmlregistration.h>

#include "Views/Destinations/DestinationPanelPresenter.h"

class LocalDestinationPresenter : public DestinationPanelPresenter {
    Q_OBJECT
    QML_ELEMENT

    // In place of the meter while a folder is chosen but its volume cannot be read.
    Q_PROPERTY(bool disconnectedShown READ disconnectedShown NOTIFY changed)
    Q_PROPERTY(QString disconnectedText READ disconnectedText CONSTANT)
    Q_PROPERTY(bool cautionShown READ cautionShown NOTIFY changed)
    Q_PROPERTY(QString cautionText READ cautionText CONSTANT)
    // "Scegli disco o cartella" (primary) or "Cambia" (outline).
    Q_PROPERTY(QString folderButtonTitle READ folderButtonTitle NOTIFY changed)
    Q_PROPERTY(bool folderButtonPrimary READ folderButtonPrimary NOTIFY changed)
    Q_PROPERTY(bool freeShown READ freeShown NOTIFY changed)
    Q_PROPERTY(QString freeLabel READ freeLabel CONSTANT)
    Q_PROPERTY(QString freeText READ freeText NOTIFY changed)

  public:
    explicit LocalDestinationPresenter(QObject* parent = nullptr);

    bool disconnectedShown() const { return panel_.usageRow == DestinationsText::LocalUsage::disconnected; }
    static QString disconnectedText() { return DestinationsText::disconnectedText(); }
    bool cautionShown() const { return panel_.cautionShown; }
    static QString cautionText() { return DestinationsText::systemDiskCaution(); }
    QString folderButtonTitle() const { return panel_.folderButton; }
    bool folderButtonPrimary() const { return panel_.folderButtonPrimary; }
    bool freeShown() const { return panel_.freeShown; }
    static QString freeLabel() { return DestinationsText::freeLabel(); }
    QString freeText() const { return panel_.free; }

    // The model's folder panel; a chosen folder also switches the destination on.
    Q_INVOKABLE void chooseFolder();

  protected:
    Common compute() override;

  private:
    DestinationsText::LocalPanel panel_;
};
