#pragma once
// The destinations page bound to the live model: its frame and its four panels. The page is built
// anew each time its section is chosen, and each time it asks for fresh quotas of the remotes.
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>

#include "App/AppModel.h"
#include "Views/Destinations/DriveDestinationPresenter.h"
#include "Views/Destinations/LocalDestinationPresenter.h"
#include "Views/Destinations/ServerDestinationPresenter.h"
#include "Views/Destinations/SpaceNeededPresenter.h"
#include "Views/ViewPresenter.h"

// Setting the model (the page is on screen) hands it and the minute clock's time on to the panels
// and asks for the remotes' quotas.
class DestinationsPresenter : public ViewPresenter {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString note READ note CONSTANT)
    // The panels, top to bottom, bound to the same model.
    Q_PROPERTY(SpaceNeededPresenter* space READ space CONSTANT)
    Q_PROPERTY(LocalDestinationPresenter* local READ local CONSTANT)
    Q_PROPERTY(DriveDestinationPresenter* drive READ drive CONSTANT)
    Q_PROPERTY(ServerDestinationPresenter* server READ server CONSTANT)

  public:
    explicit DestinationsPresenter(QObject* parent = nullptr);

    static QString title() { return DestinationsText::pageTitle(); }
    static QString subtitle() { return DestinationsText::pageSubtitle(); }
    static QString note() { return DestinationsText::closingNote(); }
    SpaceNeededPresenter* space() const { return space_; }
    LocalDestinationPresenter* local() const { return local_; }
    DriveDestinationPresenter* drive() const { return drive_; }
    ServerDestinationPresenter* server() const { return server_; }

  private:
    void recompute() override {}
    void attach();
    std::array<ViewPresenter*, 4> panels() const { return {space_, local_, drive_, server_}; }

    SpaceNeededPresenter* space_;
    LocalDestinationPresenter* local_;
    DriveDestinationPresenter* drive_;
    ServerDestinationPresenter* server_;
};
