#pragma once
// The wizard that opens another machine's backup, bound to the application model: its three
// steps, the folders found on a remote, the listing of the repository with the key to use and the
// hand-over of the opened backup. Everything it holds lives as long as the sheet.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/AppModel.h"
#include "App/ToQString.h"
#include "Views/Kit/Choice.h"
#include "Views/Restore/ForeignWizardText.h"

class ForeignWizardPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppModel* model READ model WRITE setModel NOTIFY modelChanged)
    // 1 location, 2 key, 3 host.
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(QString stepLine READ stepLine NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool working READ working NOTIFY changed)
    Q_PROPERTY(bool backShown READ backShown NOTIFY changed)
    Q_PROPERTY(QString nextTitle READ nextTitle NOTIFY changed)
    Q_PROPERTY(bool nextEnabled READ nextEnabled NOTIFY changed)

    // Location step. The switch's choices, valued by DestinationID; the folders found on the remote.
    Q_PROPERTY(QList<Choice> kinds READ kindList CONSTANT)
    Q_PROPERTY(int kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(QString localRepository READ localRepository NOTIFY changed)
    Q_PROPERTY(QString localRepositoryText READ localRepositoryText NOTIFY changed)
    Q_PROPERTY(bool remoteConnected READ remoteConnected NOTIFY changed)
    // Which of the three parts shows under the switch.
    Q_PROPERTY(bool diskShown READ diskShown NOTIFY changed)
    Q_PROPERTY(bool connectShown READ connectShown NOTIFY changed)
    Q_PROPERTY(bool remoteFolderShown READ remoteFolderShown NOTIFY changed)
    Q_PROPERTY(QString connectHint READ connectHint NOTIFY changed)
    Q_PROPERTY(QList<ForeignWizardText::FoundRow> found READ foundList NOTIFY changed)
    Q_PROPERTY(QString remotePath READ remotePath WRITE setRemotePath NOTIFY changed)

    // Key step.
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY changed)
    Q_PROPERTY(bool useOwnKey READ useOwnKey NOTIFY changed)

    // Host step.
    Q_PROPERTY(QString hostsHeading READ hostsHeading NOTIFY changed)
    Q_PROPERTY(QList<ForeignWizardText::HostRow> hosts READ hostList NOTIFY changed)
    Q_PROPERTY(QString selectedHost READ selectedHost NOTIFY changed)

  public:
    using Step = ForeignWizardText::Step;

    explicit ForeignWizardPresenter(QObject* parent = nullptr);
    ~ForeignWizardPresenter() override;

    AppModel* model() const { return app_; }
    void setModel(AppModel* app);

    int step() const { return static_cast<int>(step_); }
    QString stepLine() const { return ForeignWizardText::stepLine(step_); }
    QString error() const { return shownQString(error_.value_or(QString())); }
    bool working() const { return working_; }
    bool backShown() const { return step_ != Step::location; }
    QString nextTitle() const { return next().title; }
    bool nextEnabled() const { return next().enabled; }

    QList<Choice> kindList() const;
    int kind() const { return static_cast<int>(kind_); }
    // Another place: the folders found on the previous one go, and a connected remote is asked for its own.
    void setKind(int kind);
    QString localRepository() const { return localRepository_; }
    QString localRepositoryText() const { return ForeignWizardText::localRepositoryText(localRepository_); }
    bool remoteConnected() const;
    bool diskShown() const { return locationPart() == ForeignWizardText::LocationPart::disk; }
    bool connectShown() const { return locationPart() == ForeignWizardText::LocationPart::connect; }
    bool remoteFolderShown() const { return locationPart() == ForeignWizardText::LocationPart::remoteFolder; }
    QString connectHint() const { return ForeignWizardText::connectHint(kind_); }
    QList<ForeignWizardText::FoundRow> foundList() const;
    QString remotePath() const { return remotePath_; }
    void setRemotePath(const QString& path);

    QString key() const { return key_; }
    void setKey(const QString& key);
    bool useOwnKey() const { return useOwnKey_; }

    QString hostsHeading() const { return ForeignWizardText::hostsHeading(hosts_.size()); }
    QList<ForeignWizardText::HostRow> hostList() const;
    QString selectedHost() const { return selectedHost_.value_or(QString()); }

    // The folder panel of the disk step; a folder chosen some other way goes through setLocalFolder.
    Q_INVOKABLE void chooseFolder();
    Q_INVOKABLE void setLocalFolder(const QString& folder);
    Q_INVOKABLE void selectFound(const QString& name);
    Q_INVOKABLE void useThisMachinesKey();
    Q_INVOKABLE void typeAnotherKey();
    Q_INVOKABLE void selectHost(const QString& host);
    // The step's primary button: "Avanti", "Apri il backup" or "Sfoglia i file".
    Q_INVOKABLE void next();
    Q_INVOKABLE void back();
    Q_INVOKABLE void close();
    Q_INVOKABLE void goToDestinations();

  signals:
    void modelChanged();
    void changed();
    // A discovery or a listing has answered (applied or dropped as too late).
    void answered();

  private:
    ForeignWizardText::NextButton next() const;
    bool locationReady() const;
    ForeignWizardText::LocationPart locationPart() const {
        return ForeignWizardText::locationPart(kind_, remoteConnected());
    }
    QString keyToUse() const;
    std::string repository() const;
    Restic engine() const;
    void discover();
    void openBackup();
    void finish();

    QPointer<AppModel> app_;
    Step step_ = Step::location;
    DestinationID kind_ = DestinationID::local;
    QString localRepository_;
    QString remotePath_ = QString::fromLatin1(ForeignWizardText::basePrefix);
    std::vector<std::string> found_;
    QString key_;
    bool useOwnKey_ = false;
    bool working_ = false;
    std::optional<QString> error_;
    std::vector<ForeignWizardText::HostEntry> hosts_;
    std::optional<QString> selectedHost_;
    // The engine whose listing gave `hosts_`; the backup handed over is opened with it.
    std::optional<Restic> opened_;
    // Only the newest discovery and listing may answer.
    uint64_t discovery_ = 0;
    uint64_t listing_ = 0;
};
