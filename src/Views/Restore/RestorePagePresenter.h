#pragma once
// The restore page bound to the live models: its own RestoreModel (one per visit of the page), the
// application model's versions and the other machine's open backup. Every text, rule and number the
// page shows is a property here, worked out by RestoreViewText, VersionTimeline, FileRow and
// FilePreview; the page's buttons call the operations.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <vector>

#include "App/AppModel.h"
#include "Views/Kit/Choice.h"
#include "Views/Restore/RestoreModel.h"
#include "Views/Restore/RestoreViewText.h"
#include "Views/Restore/VersionTimeline.h"

class RestorePagePresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Its enums share value names ("empty"): QML reaches them by their scope only.
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")

  public:
    enum class PageState { inactive, unavailable, empty, listing };
    Q_ENUM(PageState)
    enum class Overlay { none, spinner, error, empty };
    Q_ENUM(Overlay)
    // What the preview window shows: nothing, an image, the start of a text, or why it shows
    // neither.
    enum class PreviewKind { None, Image, Text, Refused };
    Q_ENUM(PreviewKind)

  private:
    Q_PROPERTY(AppModel* model READ model WRITE setModel NOTIFY modelChanged)
    // The minute clock's time: the timeline's "Oggi" and "Ieri" follow it.
    Q_PROPERTY(QDateTime now READ now WRITE setNow NOTIFY nowChanged)
    Q_PROPERTY(RestoreModel* restore READ restore CONSTANT)
    Q_PROPERTY(VersionTimelineModel* timeline READ timeline CONSTANT)

    // Header and page state.
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool foreignOpen READ foreignOpen NOTIFY changed)
    // The destination picker's choices, valued by DestinationID.
    Q_PROPERTY(QList<Choice> destinations READ destinationList NOTIFY destinationsChanged)
    Q_PROPERTY(int destination READ destination WRITE setDestination NOTIFY changed)
    Q_PROPERTY(PageState pageState READ pageState NOTIFY changed)
    // The columns and the action bar are shown (the state is `listing`).
    Q_PROPERTY(bool listing READ listing NOTIFY changed)
    Q_PROPERTY(QString stateSymbol READ stateSymbol NOTIFY changed)
    Q_PROPERTY(QString stateTitle READ stateTitle NOTIFY changed)
    Q_PROPERTY(QString stateText READ stateText NOTIFY changed)

    // Browser.
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    Q_PROPERTY(QString searchHeading READ searchHeading NOTIFY changed)
    // From "Mac" to the folder shown; never empty.
    Q_PROPERTY(QList<RestoreViewText::Crumb> crumbs READ crumbs NOTIFY crumbsChanged)
    Q_PROPERTY(Overlay overlay READ overlay NOTIFY changed)
    Q_PROPERTY(QString overlayText READ overlayText NOTIFY changed)
    // The spinner covers the rows.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool clearShown READ clearShown NOTIFY changed)

    // Action bar.
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QString countFirst READ countFirst NOTIFY changed)
    Q_PROPERTY(QString countSecond READ countSecond NOTIFY changed)
    Q_PROPERTY(bool countHighlighted READ countHighlighted NOTIFY changed)
    Q_PROPERTY(bool versionShown READ versionShown NOTIFY changed)
    Q_PROPERTY(QString versionDate READ versionDate NOTIFY changed)
    Q_PROPERTY(bool inPlaceEnabled READ inPlaceEnabled NOTIFY changed)
    Q_PROPERTY(bool elsewhereEnabled READ elsewhereEnabled NOTIFY changed)
    // The "Posizione originale" confirmation is open.
    Q_PROPERTY(bool confirmingInPlace READ confirmingInPlace NOTIFY changed)

    // The question before a restore into a chosen folder replaces items there.
    Q_PROPERTY(bool replaceAsked READ replaceAsked NOTIFY changed)
    Q_PROPERTY(QString replaceTitle READ replaceTitle NOTIFY changed)
    Q_PROPERTY(QString replaceMessage READ replaceMessage NOTIFY changed)

    // The progress sheet. Its texts stay as they were while it closes.
    Q_PROPERTY(bool sheetShown READ sheetShown NOTIFY changed)
    Q_PROPERTY(QString sheetTitle READ sheetTitle NOTIFY changed)
    Q_PROPERTY(double sheetPercent READ sheetPercent NOTIFY changed)
    Q_PROPERTY(QString sheetMessage READ sheetMessage NOTIFY changed)
    Q_PROPERTY(bool sheetMessageIsError READ sheetMessageIsError NOTIFY changed)
    Q_PROPERTY(bool sheetInterruptShown READ sheetInterruptShown NOTIFY changed)
    Q_PROPERTY(bool sheetRevealShown READ sheetRevealShown NOTIFY changed)
    Q_PROPERTY(bool sheetCloseShown READ sheetCloseShown NOTIFY changed)

    // The preview window: an image (previewSource), a text (previewText) or refused; previewNote
    // says why the text is cut or the file is not shown.
    Q_PROPERTY(bool previewShown READ previewShown NOTIFY changed)
    Q_PROPERTY(PreviewKind previewKind READ previewKind NOTIFY changed)
    Q_PROPERTY(QString previewTitle READ previewTitle NOTIFY changed)
    Q_PROPERTY(QUrl previewSource READ previewSource NOTIFY changed)
    Q_PROPERTY(QString previewText READ previewText NOTIFY changed)
    Q_PROPERTY(QString previewNote READ previewNote NOTIFY changed)

  public:
    explicit RestorePagePresenter(QObject* parent = nullptr);
    ~RestorePagePresenter() override;

    AppModel* model() const { return app_; }
    // The page is shown: opens on an enabled destination and chooses its newest version. Once.
    void setModel(AppModel* app);
    QDateTime now() const { return now_; }
    void setNow(const QDateTime& now);
    // The zone the dates are shown in (the system's unless a test pins one).
    void setTimeZone(const QTimeZone& zone);
    RestoreModel* restore() { return restore_; }
    VersionTimelineModel* timeline() { return timeline_; }

    QString subtitle() const;
    bool foreignOpen() const;
    QList<Choice> destinationList() const;
    int destination() const { return static_cast<int>(restore_->dest()); }
    void setDestination(int dest);
    PageState pageState() const { return static_cast<PageState>(page().state); }
    bool listing() const { return pageState() == PageState::listing; }
    QString stateSymbol() const { return page().symbol; }
    QString stateTitle() const { return page().title; }
    QString stateText() const { return page().text; }

    bool searching() const { return !restore_->activeQuery().isEmpty(); }
    QString searchHeading() const;
    QList<RestoreViewText::Crumb> crumbs() const;
    Overlay overlay() const { return static_cast<Overlay>(browserOverlay().kind); }
    QString overlayText() const { return browserOverlay().text; }
    bool busy() const { return overlay() == Overlay::spinner; }
    bool clearShown() const { return !restore_->searchText().isEmpty(); }

    QString countText() const { return bar().count; }
    QString countFirst() const { return bar().first; }
    QString countSecond() const { return bar().second; }
    bool countHighlighted() const { return bar().highlighted; }
    bool versionShown() const { return bar().versionShown; }
    QString versionDate() const { return bar().versionDate; }
    bool inPlaceEnabled() const { return bar().inPlaceEnabled; }
    bool elsewhereEnabled() const { return bar().elsewhereEnabled; }
    bool confirmingInPlace() const { return confirmingInPlace_; }

    bool replaceAsked() const;
    QString replaceTitle() const { return replace_.title; }
    QString replaceMessage() const { return replace_.message; }

    bool sheetShown() const;
    QString sheetTitle() const { return sheet_.title; }
    double sheetPercent() const { return sheet_.percent; }
    QString sheetMessage() const { return sheet_.message; }
    bool sheetMessageIsError() const { return sheet_.messageIsError; }
    bool sheetInterruptShown() const { return sheet_.interruptShown; }
    bool sheetRevealShown() const { return sheet_.revealShown; }
    bool sheetCloseShown() const { return sheet_.closeShown; }

    bool previewShown() const { return preview_.shown; }
    PreviewKind previewKind() const { return preview_.kind; }
    QString previewTitle() const { return preview_.title; }
    QUrl previewSource() const { return preview_.source; }
    QString previewText() const { return preview_.text; }
    QString previewNote() const { return preview_.note; }

    // Header.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openForeignWizard();
    Q_INVOKABLE void closeForeign();
    // Timeline: chooses a version (the listing follows).
    Q_INVOKABLE void chooseVersion(const QString& id);
    // The version on that row of the timeline (the keyboard's row); nothing for no row.
    Q_INVOKABLE void chooseVersionAt(int row);
    // Browser.
    Q_INVOKABLE void openCrumb(const QString& path);
    Q_INVOKABLE void submitSearch();
    Q_INVOKABLE void clearSearch();
    // A click on a row: a folder opens, a file is ticked or unticked.
    Q_INVOKABLE void activateRow(int row);
    Q_INVOKABLE void toggleRow(int row);
    Q_INVOKABLE void previewRow(int row);
    Q_INVOKABLE void closePreview();
    // Action bar: the restore in place asks first; the restore elsewhere asks for the folder.
    Q_INVOKABLE void askRestoreInPlace();
    Q_INVOKABLE void confirmRestoreInPlace();
    Q_INVOKABLE void cancelRestoreInPlace();
    Q_INVOKABLE void restoreElsewhere();
    Q_INVOKABLE void confirmReplace();
    Q_INVOKABLE void cancelReplace();
    // Progress sheet.
    Q_INVOKABLE void interrupt();
    Q_INVOKABLE void reveal();
    Q_INVOKABLE void closeSheet();

  signals:
    void modelChanged();
    void nowChanged();
    void changed();
    // Apart from `changed`, so that a tick does not rebuild the picker or the breadcrumbs.
    void destinationsChanged();
    void crumbsChanged();

  private:
    std::vector<Snap> versions() const;
    std::optional<Snap> currentVersion() const;
    RestoreViewText::Page page() const;
    RestoreViewText::BrowserOverlay browserOverlay() const;
    int tickedCount() const;
    RestoreViewText::ActionBar bar() const;

    void syncVersions(const std::vector<Snap>& list);
    void restart();
    void versionsMaybeChanged();
    void foreignMaybeChanged();
    void jobUpdated();
    void previewArrived();
    void updateTimeline();
    const Node* nodeAt(int row) const;

    struct PreviewState {
        bool shown = false;
        PreviewKind kind = PreviewKind::None;
        QString title, text, note;
        QUrl source;
    };

    QPointer<AppModel> app_;
    RestoreModel* restore_ = nullptr;
    VersionTimelineModel* timeline_ = nullptr;
    QDateTime now_ = QDateTime::currentDateTimeUtc();
    QTimeZone zone_ = QTimeZone::systemTimeZone();
    std::vector<Snap> shownVersions_;
    std::optional<QString> shownHost_;
    // The model chooses a version and lists it itself; its choice must not list it again.
    bool syncing_ = false;
    bool confirmingInPlace_ = false;
    RestoreViewText::Sheet sheet_;
    RestoreViewText::ReplaceQuestion replace_;
    PreviewState preview_;
    // The version's mode of each file asked for a preview, by the path it is extracted to.
    QHash<QString, uint32_t> previewModes_;
};
