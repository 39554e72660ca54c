#pragma once
// What every presenter of a page shares: the one model it reads, the minute clock's time its texts
// are composed for, and the time zone of the dates it shows. A presenter recomputes whenever one of
// the model's members it follows announces itself, or the time moves, and emits `changed` only when
// a property bound to it now reads differently: the model announces every assignment, equal or not
// (the poll does so each second during a run), and each `changed` makes QML re-read every binding
// and rebuild every repeated list. A property's values are compared through QVariant, so a row
// type handed in a list needs its `operator==`: without one every list reads as new.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <initializer_list>
#include <vector>

#include "App/AppModel.h"

class ViewPresenter : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(AppModel* model READ model WRITE setModel NOTIFY modelChanged)
    // Bound to the minute clock; until it is set, the model's own clock gives the time.
    Q_PROPERTY(QDateTime now READ now WRITE setNow NOTIFY nowChanged)

  public:
    using Member = void (AppModel::*)();

    AppModel* model() const { return model_; }
    void setModel(AppModel* model);
    QDateTime now() const { return now_; }
    void setNow(const QDateTime& now);
    // The system's zone unless a test or a screenshot pins one.
    const QTimeZone& zone() const { return zone_; }
    void setZone(const QTimeZone& zone);

  signals:
    void modelChanged();
    void nowChanged();
    void changed();

  protected:
    ViewPresenter(std::initializer_list<Member> follows, QObject* parent);
    // The moment texts are composed for.
    QDateTime moment() const;
    // Called with a model or without one (every text then has its empty value).
    virtual void recompute() = 0;
    void refresh();
    // One edit of the settings, saved at once by the model (an edit that changes nothing does
    // nothing more); without a model nothing happens.
    void editConfig(const std::function<void(AppConfig&)>& change);

  private:
    QPointer<AppModel> model_;
    QDateTime now_;
    QTimeZone zone_ = QTimeZone::systemTimeZone();
    // What the properties notified by `changed` read when it was last emitted.
    QVariantList shown() const;

    std::vector<Member> follows_;
    QVariantList shown_;
};
