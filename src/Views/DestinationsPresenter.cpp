#include "Views/DestinationsPresenter.h"

DestinationsPresenter::DestinationsPresenter(QObject* parent)
    : QObject(parent),
      space_(new SpaceNeededPresenter(this)),
      local_(new LocalDestinationPresenter(this)),
      drive_(new DriveDestinationPresenter(this)),
      server_(new ServerDestinationPresenter(this)) {}

void DestinationsPresenter::setModel(AppModel* app) {
    if (app_ == app) return;
    app_ = app;
    space_->setModel(app);
    local_->setModel(app);
    drive_->setModel(app);
    server_->setModel(app);
    // A request still running from an earlier visit is not cancelled; the newest answer counts.
    if (app_) app_->refreshQuota();
    emit modelChanged();
}
