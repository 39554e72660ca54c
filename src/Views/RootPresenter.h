#pragma once
// The main window's frame bound to the live model: the page and watermark of the current section and
// the one sheet that is up. The shell brings the window forward whenever a sheet is wanted.
#include <QString>

#include "Views/RootSheets.h"
#include "Views/ViewPresenter.h"

class RootPresenter : public ViewPresenter {
    Q_OBJECT
    QML_ELEMENT
    // The raw value of the section whose page is shown ("overview", "restore", ...).
    Q_PROPERTY(QString section READ section NOTIFY changed)
    Q_PROPERTY(QString watermarkSymbol READ watermarkSymbol NOTIFY changed)
    // "recoveryKit", "access" or "" (no sheet).
    Q_PROPERTY(QString sheet READ sheet NOTIFY changed)
    // The action the access sheet is for, "backup" or "measure"; "" while that sheet is not up.
    Q_PROPERTY(QString accessAction READ accessAction NOTIFY changed)

public:
    explicit RootPresenter(QObject* parent = nullptr);

    QString section() const { return section_; }
    QString watermarkSymbol() const { return watermarkSymbol_; }
    QString sheet() const { return RootSheets::rawValue(sheet_); }
    QString accessAction() const { return accessAction_; }

    // The sheet `sheet` was dismissed (its close button, Escape): clears the member behind it. A
    // sheet that is no longer the one up is left alone, so the kit sheet taking the access sheet's
    // place never drops the waiting access request.
    Q_INVOKABLE void dismiss(const QString& sheet);

private:
    void recompute() override;

    QString section_;
    QString watermarkSymbol_;
    RootSheets::Sheet sheet_ = RootSheets::Sheet::none;
    QString accessAction_;
};
