#pragma once
// The main window's frame bound to the live model: the page and watermark of the current section,
// the one sheet that is up, and the request to bring the window forward for a sheet.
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
    // Whoever owns the window keeps this up to date: false while it is hidden or minimised.
    Q_PROPERTY(bool windowShown READ windowShown WRITE setWindowShown NOTIFY windowShownChanged)

public:
    explicit RootPresenter(QObject* parent = nullptr);

    QString section() const { return section_; }
    QString watermarkSymbol() const { return watermarkSymbol_; }
    QString sheet() const { return RootSheets::rawValue(sheet_); }
    QString accessAction() const { return accessAction_; }
    bool windowShown() const { return windowShown_; }
    void setWindowShown(bool shown);

    // The sheet `sheet` was dismissed (its close button, Escape): clears the member behind it. A
    // sheet that is no longer the one up is left alone, so the kit sheet taking the access sheet's
    // place never drops the waiting access request.
    Q_INVOKABLE void dismiss(const QString& sheet);

signals:
    void windowShownChanged();
    // A sheet was asked for while the window is hidden or minimised: show, raise and activate it.
    void windowWanted();

private:
    void recompute() override;
    void sheetAsked();

    QString section_;
    QString watermarkSymbol_;
    RootSheets::Sheet sheet_ = RootSheets::Sheet::none;
    QString accessAction_;
    bool windowShown_ = true;
};
