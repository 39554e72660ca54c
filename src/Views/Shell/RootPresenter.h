#pragma once
// The main window's frame bound to the live model: the page and watermark of the current section and
// the one sheet that is up. The shell brings the window forward whenever a sheet is wanted.
#include <QString>

#include "Views/Shell/RootSheets.h"
#include "Views/ViewPresenter.h"

class RootPresenter : public ViewPresenter {
    Q_OBJECT
    QML_ELEMENT
    // The raw value of the section whose page is shown ("overview", "restore", ...).
    Q_PROPERTY(QString section READ section NOTIFY changed)
    Q_PROPERTY(QString watermarkSymbol READ watermarkSymbol NOTIFY changed)
    // The section's page: its type name, its title (for the stand-in shown while the module has no
    // such page) and its file in the module (empty while there is none).
    Q_PROPERTY(QString page READ page NOTIFY changed)
    Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY changed)
    Q_PROPERTY(QString pageSource READ pageSource NOTIFY changed)
    // The one sheet that is up, if any.
    Q_PROPERTY(RootSheets::Sheet sheet READ sheet NOTIFY changed)
    // The action the access sheet is for, "backup" or "measure"; "" while that sheet is not up.
    Q_PROPERTY(QString accessAction READ accessAction NOTIFY changed)
    // The files of the sheets and of the button that opens the window menu; empty while the module
    // has none.
    Q_PROPERTY(QString recoveryKitSource READ recoveryKitSource CONSTANT)
    Q_PROPERTY(QString accessSource READ accessSource CONSTANT)
    Q_PROPERTY(QString windowMenuButtonSource READ windowMenuButtonSource CONSTANT)
    // The close button of a sheet whose view is not there.
    Q_PROPERTY(QString closeLabel READ closeLabel CONSTANT)

  public:
    explicit RootPresenter(QObject* parent = nullptr);

    QString section() const { return section_; }
    QString watermarkSymbol() const { return watermarkSymbol_; }
    QString page() const { return page_; }
    QString pageTitle() const { return pageTitle_; }
    QString pageSource() const { return pageSource_; }
    RootSheets::Sheet sheet() const { return sheet_; }
    QString accessAction() const { return accessAction_; }
    QString recoveryKitSource() const;
    QString accessSource() const;
    QString windowMenuButtonSource() const;
    QString closeLabel() const;

    // The sheet `sheet` was dismissed (its close button, Escape): clears the member behind it. A
    // sheet that is no longer the one up is left alone, so the kit sheet taking the access sheet's
    // place never drops the waiting access request.
    Q_INVOKABLE void dismiss(RootSheets::Sheet sheet);
    // A page has been torn down: once its items are deleted, the memory they held goes back to the
    // system instead of waiting in the allocator for the next page.
    Q_INVOKABLE void pageGone();

  private:
    void recompute() override;

    QString section_;
    QString watermarkSymbol_;
    QString page_;
    QString pageTitle_;
    QString pageSource_;
    RootSheets::Sheet sheet_ = RootSheets::Sheet::None;
    QString accessAction_;
};
