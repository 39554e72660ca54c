#pragma once
// The protection checks panel bound to the live model: the header count and one row per check,
// each fix run through the model.
#include <QColor>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "Views/Overview/ProtectionChecks.h"
#include "Views/ViewPresenter.h"

// One check's row; only an actionable row reacts to the pointer.
struct ProtectionCheckRow {
    Q_GADGET
    QML_VALUE_TYPE(protectionCheck)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(bool ok MEMBER ok CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString detail MEMBER detail CONSTANT)
    Q_PROPERTY(bool actionable MEMBER actionable CONSTANT)
  public:
    QString id;  // what `perform` takes
    bool ok = false;
    QString title, detail;
    bool actionable = false;
    bool operator==(const ProtectionCheckRow&) const = default;
};

class ProtectionPresenter : public ViewPresenter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString eyebrow READ eyebrow CONSTANT)
    // "%lld da sistemare" in amber, or "Tutto a posto" in mint.
    Q_PROPERTY(QString headerText READ headerText NOTIFY changed)
    Q_PROPERTY(QColor headerColor READ headerColor NOTIFY changed)
    Q_PROPERTY(int openCount READ openCount NOTIFY changed)
    // In the order of ProtectionChecks::checks.
    Q_PROPERTY(QList<ProtectionCheckRow> checks READ checks NOTIFY changed)

  public:
    explicit ProtectionPresenter(QObject* parent = nullptr);

    QString eyebrow() const;
    QString headerText() const { return header_.text; }
    QColor headerColor() const { return header_.color.color(); }
    int openCount() const { return header_.open; }
    QList<ProtectionCheckRow> checks() const { return rows_; }

    // Runs the fix of the row `id`; a row that needs nothing does nothing.
    Q_INVOKABLE void perform(const QString& id);

  private:
    void recompute() override;
    std::vector<ProtectionChecks::Check> current() const;

    ProtectionChecks::Header header_;
    QList<ProtectionCheckRow> rows_;
};
