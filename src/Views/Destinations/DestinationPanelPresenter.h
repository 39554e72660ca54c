#pragma once
// What the three destination panels share, bound to the live model: the header with its enable
// switch, the usage meter, the version metrics and the forecast line, and the rule that a change of
// the destination's enable flag, by whatever means, refreshes that destination while the panel is
// on screen.
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "App/AppModel.h"
#include "Views/Destinations/DestinationsText.h"
#include "Views/ViewPresenter.h"
#include "Views/ViewSymbols.h"

class DestinationPanelPresenter : public ViewPresenter {
    Q_OBJECT
    QML_ANONYMOUS

    // Header.
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString symbol READ symbol CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // The switch: writing it is refused while the destination is not set up.
    Q_PROPERTY(bool destinationEnabled READ destinationEnabled WRITE setDestinationEnabled NOTIFY changed)
    Q_PROPERTY(bool canEnable READ canEnable NOTIFY changed)

    // Usage meter.
    Q_PROPERTY(bool usageShown READ usageShown NOTIFY changed)
    Q_PROPERTY(double usageFraction READ usageFraction NOTIFY changed)
    Q_PROPERTY(QString usageText READ usageText NOTIFY changed)

    // "Versioni" and "Occupato dai backup".
    Q_PROPERTY(bool metricsShown READ metricsShown NOTIFY changed)
    Q_PROPERTY(QString versionsLabel READ versionsLabel CONSTANT)
    Q_PROPERTY(QString versionsText READ versionsText NOTIFY changed)
    Q_PROPERTY(QString sizeLabel READ sizeLabel CONSTANT)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed)

    // Forecast line: nothing at all while it is not shown.
    Q_PROPERTY(bool forecastShown READ forecastShown NOTIFY changed)
    Q_PROPERTY(bool forecastWarning READ forecastWarning NOTIFY changed)
    Q_PROPERTY(QString forecastSymbol READ forecastSymbol NOTIFY changed)
    Q_PROPERTY(QString forecastText READ forecastText NOTIFY changed)

  public:
    DestinationID destination() const { return dest_; }

    QString title() const { return DestinationsText::title(dest_); }
    QString symbol() const { return ViewSymbols::destination(dest_); }
    QString subtitle() const { return common_.subtitle; }
    bool destinationEnabled() const { return model() && model()->config().enabled(dest_); }
    void setDestinationEnabled(bool value);
    bool canEnable() const { return common_.canEnable; }
    bool usageShown() const { return common_.usageShown; }
    double usageFraction() const { return common_.usage.fraction; }
    QString usageText() const { return common_.usage.text; }
    bool metricsShown() const { return common_.metrics.shown; }
    static QString versionsLabel() { return DestinationsText::versionsLabel(); }
    QString versionsText() const { return common_.metrics.versions; }
    static QString sizeLabel() { return DestinationsText::sizeLabel(); }
    QString sizeText() const { return common_.metrics.size; }
    bool forecastShown() const { return forecast_.shown; }
    bool forecastWarning() const { return forecast_.warning; }
    QString forecastSymbol() const { return forecast_.symbol; }
    QString forecastText() const { return forecast_.text; }

  protected:
    DestinationPanelPresenter(DestinationID dest, QObject* parent);

    // The parts of a panel's state that the shared properties show.
    struct Common {
        QString subtitle;
        bool canEnable = false;
        bool usageShown = false;
        DestinationsText::Usage usage;
        DestinationsText::Metrics metrics;
        bool forecastShown = false;  // where the panel places the line; the model may still have none
    };
    // Works out the panel's whole state from the model (none: the panel's empty state).
    virtual Common compute() = 0;
    // Called once a model is set, before the first compute.
    virtual void attached() {}
    std::optional<AppModel::RepoInfo> repo() const;

  private:
    void recompute() final;
    void attach();
    void settingsChanged();

    DestinationID dest_;
    bool lastEnabled_ = false;
    Common common_;
    DestinationsText::Line forecast_;
};
