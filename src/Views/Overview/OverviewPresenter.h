#pragma once
// The overview page bound to the live model: headline, detail, the file in hand, the action button,
// the key warning and the three destination tiles.
#include <QColor>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "App/ToQString.h"
#include "Views/Overview/OverviewText.h"
#include "Views/ViewPresenter.h"

// One destination's tile, as OverviewText::tile decided it.
struct OverviewTile {
    Q_GADGET
    QML_VALUE_TYPE(overviewTile)
    Q_PROPERTY(QString dest MEMBER dest CONSTANT)
    Q_PROPERTY(QString symbol MEMBER symbol CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString stateText MEMBER stateText CONSTANT)
    Q_PROPERTY(QColor stateColor MEMBER stateColor CONSTANT)
    Q_PROPERTY(bool showsVersions MEMBER showsVersions CONSTANT)
    Q_PROPERTY(QString versionCount MEMBER versionCount CONSTANT)
    Q_PROPERTY(QString versionLabel MEMBER versionLabel CONSTANT)
  public:
    QString dest;  // the destination's raw value
    QString symbol, title, stateText;
    QColor stateColor;
    bool showsVersions = false;
    QString versionCount, versionLabel;
    bool operator==(const OverviewTile&) const = default;
};

class OverviewPresenter : public ViewPresenter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    // Never empty: a single space keeps the line's height when no file is in hand.
    Q_PROPERTY(QString currentFile READ currentFile NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
    // The pill's kind: primary, or outline while a run can be stopped.
    Q_PROPERTY(PillKind::Kind actionKind READ actionKind NOTIFY changed)
    Q_PROPERTY(bool actionEnabled READ actionEnabled NOTIFY changed)
    // The Keychain's error, shown as it is worded, under the button; "" when there is none.
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    // A restore that the app's closing cut short, found at start; "" when there is none or once the
    // user closed it. Its mark and whether it is a warning, and the close button's help.
    Q_PROPERTY(QString restoreNotice READ restoreNotice NOTIFY changed)
    Q_PROPERTY(bool restoreNoticeWarning READ restoreNoticeWarning NOTIFY changed)
    Q_PROPERTY(QString restoreNoticeSymbol READ restoreNoticeSymbol NOTIFY changed)
    Q_PROPERTY(QString closeHelp READ closeHelp CONSTANT)
    Q_PROPERTY(QString destinationsEyebrow READ destinationsEyebrow CONSTANT)
    // Local disk, Google Drive, server, always all three. Announced apart, and only when a tile
    // differs: the run's progress changes the rest each second, and a new list rebuilds the tiles.
    Q_PROPERTY(QList<OverviewTile> tiles READ tiles NOTIFY tilesChanged)

  public:
    explicit OverviewPresenter(QObject* parent = nullptr);

    QString title() const { return title_; }
    QString detail() const { return detail_; }
    QString currentFile() const { return currentFile_; }
    QString actionLabel() const { return action_.label; }
    PillKind::Kind actionKind() const { return action_.kind; }
    bool actionEnabled() const { return action_.enabled; }
    QString notice() const { return notice_; }
    QString restoreNotice() const { return restoreNotice_ ? shownQString(restoreNotice_->text) : QString(); }
    bool restoreNoticeWarning() const { return restoreNotice_ && restoreNotice_->warning; }
    QString restoreNoticeSymbol() const;
    QString closeHelp() const;
    QString destinationsEyebrow() const;
    QList<OverviewTile> tiles() const { return tiles_; }

    // The action button: stops the live run, starts one (through the model's gates), or leads to the
    // destinations page when none is set up.
    Q_INVOKABLE void act();
    // A tile was pressed.
    Q_INVOKABLE void showDestinations();
    // The page came on screen: access granted meanwhile shows at once.
    Q_INVOKABLE void appeared();
    // The restore notice's close button: the model forgets the notice.
    Q_INVOKABLE void dismissRestoreNotice();

  signals:
    void tilesChanged();

  private:
    void recompute() override;
    void showTiles(const QList<OverviewTile>& tiles);

    QString title_;
    QString detail_;
    QString currentFile_ = QStringLiteral(" ");
    OverviewText::Action action_;
    QString notice_;
    AppModel::OptionalNotice restoreNotice_;
    QList<OverviewTile> tiles_;
};
