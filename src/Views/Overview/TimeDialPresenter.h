/*
 * Exposes the dial to QML as read-only results driven by two writable inputs, the model and the
 * time. Setting either one recomputes the results, and the getters just return what was stored, so
 * reading a property costs no work.
 */
#pragma once
// The dial's state for QML, worked out from the one model and the minute clock.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include "App/AppModel.h"

class TimeDialPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppModel* model READ model WRITE setModel NOTIFY modelChanged)
    // Bound to `Clock.now`, so the present-time dot and the 24-hour window move each minute.
    Q_PROPERTY(QDateTime now READ now WRITE setNow NOTIFY nowChanged)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(QList<int> litTicks READ litTicks NOTIFY changed)
    Q_PROPERTY(QString value READ value NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(double nowFraction READ nowFraction NOTIFY changed)

  public:
    explicit TimeDialPresenter(QObject* parent = nullptr);

    AppModel* model() const { return model_; }
    void setModel(AppModel* model);
    QDateTime now() const { return now_; }
    void setNow(const QDateTime& now);

    bool running() const { return running_; }
    double fraction() const { return fraction_; }
    QList<int> litTicks() const { return litTicks_; }
    QString value() const { return value_; }
    QString caption() const { return caption_; }
    double nowFraction() const { return nowFraction_; }

  signals:
    void modelChanged();
    void nowChanged();
    // Shared by all the computed properties, and sent after each recomputation even if the values
    // came out the same.
    void changed();

  private:
    void recompute();

    // Not owned; QPointer turns null when the model is destroyed, so the null tests stay valid.
    QPointer<AppModel> model_;
    // Invalid until first set.
    QDateTime now_;
    bool running_ = false;
    // From 0 to 1, and 0 when no run is live.
    double fraction_ = 0;
    // Tick indexes from 0 to 47, ascending.
    QList<int> litTicks_;
    QString value_;
    QString caption_;
    double nowFraction_ = 0;
};
