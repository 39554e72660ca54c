#pragma once
// The destinations page bound to the live model: its frame and its four panels. The page is built
// anew each time its section is chosen, and each time it asks for fresh quotas of the remotes.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "App/AppModel.h"
#include "Views/DriveDestinationPresenter.h"
#include "Views/LocalDestinationPresenter.h"
#include "Views/ServerDestinationPresenter.h"
#include "Views/SpaceNeededPresenter.h"

class DestinationsPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppModel* model READ model WRITE setModel NOTIFY modelChanged)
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

    AppModel* model() const { return app_; }
    // The page is on screen: the panels follow `app`, and the remotes' quotas are asked for.
    void setModel(AppModel* app);
    static QString title() { return DestinationsText::pageTitle(); }
    static QString subtitle() { return DestinationsText::pageSubtitle(); }
    static QString note() { return DestinationsText::closingNote(); }
    SpaceNeededPresenter* space() const { return space_; }
    LocalDestinationPresenter* local() const { return local_; }
    DriveDestinationPresenter* drive() const { return drive_; }
    ServerDestinationPresenter* server() const { return server_; }

signals:
    void modelChanged();

private:
    QPointer<AppModel> app_;
    SpaceNeededPresenter* space_;
    LocalDestinationPresenter* local_;
    DriveDestinationPresenter* drive_;
    ServerDestinationPresenter* server_;
};
