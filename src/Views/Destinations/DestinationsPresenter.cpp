#include "Views/Destinations/DestinationsPresenter.h"

DestinationsPresenter::DestinationsPresenter(QObject* parent)
    : ViewPresenter({}, parent),
      space_(new SpaceNeededPresenter(this)),
      local_(new LocalDestinationPresenter(this)),
      drive_(new DriveDestinationPresenter(this)),
      server_(new ServerDestinationPresenter(this)) {
    connect(this, &ViewPresenter::modelChanged, this, &DestinationsPresenter::attach);
    connect(this, &ViewPresenter::nowChanged, this, [this] {
        for (ViewPresenter* panel : panels()) panel->setNow(now());
    });
}

void DestinationsPresenter::attach() {
    for (ViewPresenter* panel : panels()) panel->setModel(model());
    // A request still running from an earlier visit is not cancelled; the newest answer counts.
    if (AppModel* m = model()) m->refreshQuota();
}
