// The destinations page, each of its panels in its states, and the recovery-kit sheet.
#include <filesystem>

#include "Core/Config.h"
#include "Core/Paths.h"
#include "Core/RcloneRemotes.h"
#include "Shots.h"

using namespace std::chrono;

namespace {

using Fixture = Shots::Fixture;
using Quota = AppModel::Quota;

constexpr int64_t GB = 1'000'000'000;

// The window at its smallest leaves the page this wide beside the sidebar.
constexpr int narrowPage = 980 - 222;
// A panel on the ground as wide as the page's column there, with a margin round it.
constexpr int panelShotWidth = narrowPage - 72 + 40;

// The model over `config`, made with every destination off so that its start-up refreshes nothing
// that would later overwrite the repository entries a shot sets; the flags come on afterwards.
// The storage folder is shared by every shot, so each starts from settings and sizes of its own.
AppModel& prepare(Fixture& f, AppConfig config = {}) {
    AppConfig quiet = config;
    quiet.localEnabled = quiet.driveEnabled = quiet.serverEnabled = false;
    ConfigStore::save(quiet);
    AppModel& m = f.model();
    m.waitForBackgroundWork();
    m.setSourceSizes({});
    m.setConfig(config);
    return m;
}

Snap snapAt(system_clock::time_point t, int n) {
    Snap s;
    s.id = "snap-" + std::to_string(n);
    s.shortID = s.id;
    s.date = time_point_cast<seconds>(t);
    return s;
}

// A repository with `count` daily versions, the newest an hour ago.
AppModel::RepoInfo repository(const Fixture& f, int count, std::optional<int64_t> size) {
    AppModel::RepoInfo info;
    for (int i = 0; i < count; ++i) info.snapshots.push_back(snapAt(f.desktop.now - hours(1 + 24 * i), i));
    info.size = size;
    return info;
}

// Daily backups of `dest` over the last two weeks, each adding `perDay` bytes.
std::vector<RunRecord> dailyRuns(const Fixture& f, DestinationID dest, int64_t perDay) {
    std::vector<RunRecord> history;
    for (int i = 0; i < 14; ++i) {
        RunRecord r;
        r.id = "run-" + std::to_string(i);
        r.date = time_point_cast<seconds>(f.desktop.now - hours(1 + 24 * i));
        r.destination = dest;
        r.outcome = Outcome::ok;
        r.message = "Completato";
        r.dataAdded = perDay;
        history.push_back(r);
    }
    return history;
}

// The folders of the default settings, measured.
void measured(AppModel& m, int64_t bytes) {
    AppModel::Sizes sizes;
    for (const std::string& folder : m.config().sources) sizes[QString::fromStdString(folder)] = bytes;
    m.setSourceSizes(sizes);
}

std::string folderUnderHome(const std::string& name) {
    const std::string path = Paths::home() + "/" + name;
    std::filesystem::create_directories(path);
    return path;
}

// The local destination on, in a folder on the disk of the home folder.
AppConfig localOnHome() {
    AppConfig c;
    c.localFolder = folderUnderHome("Backup");
    c.localEnabled = true;
    return c;
}

void panel(std::string name, std::string title, int height, const char* presenter, const char* view,
           std::function<void(Fixture&)> setUp, const QByteArray& after = {}) {
    const QByteArray body = QByteArray(presenter) + " { id: p; model: root.app; now: Clock.now }\n" + view +
                            " { objectName: \"subject\"; presenter: p; x: 20; y: 20; width: parent.width - 40 }\n" +
                            after;
    Shots::add({.name = std::move(name),
                .title = std::move(title),
                .size = {panelShotWidth, height},
                .qml = Shots::onGround(body),
                .setUp = std::move(setUp),
                .settleMs = 300});
}

void space(std::string name, std::string title, std::function<void(Fixture&)> setUp) {
    panel("destinations-space-" + name, "Spazio necessario, " + title, 235, "SpaceNeededPresenter", "SpaceNeededPanel",
          std::move(setUp));
}
void local(std::string name, std::string title, int height, std::function<void(Fixture&)> setUp) {
    panel("destinations-local-" + name, "Disco esterno, " + title, height, "LocalDestinationPresenter",
          "LocalDestinationPanel", std::move(setUp));
}
void drive(std::string name, std::string title, int height, std::function<void(Fixture&)> setUp,
           const QByteArray& after = {}) {
    panel("destinations-drive-" + name, "Google Drive, " + title, height, "DriveDestinationPresenter",
          "DriveDestinationPanel", std::move(setUp), after);
}
void server(std::string name, std::string title, int height, std::function<void(Fixture&)> setUp,
            const QByteArray& after = {}) {
    panel("destinations-server-" + name, "Server privato, " + title, height, "ServerDestinationPresenter",
          "ServerDestinationPanel", std::move(setUp), after);
}

AppConfig serverForm(ServerKind kind, std::string host, std::string user = "mario") {
    AppConfig c;
    c.serverKind = kind;
    c.serverHost = std::move(host);
    c.serverUser = std::move(user);
    c.serverPath = "backup/quillmar";
    return c;
}

void connectedServer(Fixture& f, AppConfig c, std::optional<QString> versioning) {
    c.serverEnabled = true;
    AppModel& m = prepare(f, c);
    m.setServerConnected(true);
    m.setServerQuota(Quota{412 * GB, 2000 * GB});
    m.setServerVersioning(versioning);
    m.setRepos({{DestinationID::server, repository(f, 12, 38 * GB)}});
    m.setHistory(dailyRuns(f, DestinationID::server, 350'000'000));
}

void kit(std::string name, std::string title, std::function<void(Fixture&)> setUp, const QByteArray& after = {}) {
    const QByteArray body = R"(
    Sheet {
        sheetWidth: 520
        visible: true
        RecoveryKitSheet { id: sheet; objectName: "subject"; app: root.app; width: parent.width }
    }
)" + after;
    Shots::add({.name = "kit-" + name,
                .title = "Kit di recupero, " + title,
                .size = {760, 600},
                .qml = Shots::onGround(body),
                .setUp = std::move(setUp),
                .settleMs = 400});
}

AppConfig kitConfig(bool keySaved) {
    AppConfig c;
    c.keySaved = keySaved;
    return c;
}

const Shots::Group destinations([] {
    Shots::add({.name = "destinations-page-empty",
                .title = "Destinazioni, niente configurato, finestra minima",
                .size = {narrowPage, 1500},
                .view = "DestinationsView",
                .setUp = [](Fixture& f) { prepare(f); },
                .target = "destinationsPage"});
    Shots::add({.name = "destinations-page-local",
                .title = "Destinazioni, cartelle misurate e disco scelto",
                .size = {1060, 1500},
                .view = "DestinationsView",
                .setUp =
                    [](Fixture& f) {
                        AppModel& m = prepare(f, localOnHome());
                        measured(m, 8 * GB);
                        m.setRepos({{DestinationID::local, repository(f, 4, 6 * GB)}});
                    },
                .target = "destinationsPage"});

    Shots::add({.name = "destinations-window-minimum",
                .title = "Destinazioni nella finestra alla misura minima",
                .size = {980, 660},
                .view = "RootView",
                .setUp =
                    [](Fixture& f) {
                        AppModel& m = prepare(f, localOnHome());
                        measured(m, 8 * GB);
                        m.setSection(AppModel::Section::destinations);
                    },
                .target = "destinationsPage",
                .settleMs = 300});

    space("unmeasured", "cartelle da misurare", [](Fixture& f) { prepare(f); });
    space("measuring", "misura in corso", [](Fixture& f) {
        AppModel& m = prepare(f);
        m.setMeasuring(true);
        m.setMeasuredSoFar(37'340'000);
    });
    space("measured", "cartelle misurate, regola pratica", [](Fixture& f) { measured(prepare(f), 123'456'789'012); });
    space("projection", "stima dalla crescita misurata", [](Fixture& f) {
        AppModel& m = prepare(f, localOnHome());
        measured(m, 48 * GB);
        m.setRepos({{DestinationID::local, repository(f, 14, 41 * GB)}});
        m.setHistory(dailyRuns(f, DestinationID::local, 120'000'000));
    });
    space("last-only", "solo l'ultima versione", [](Fixture& f) {
        AppConfig c;
        c.keepDays = -1;
        measured(prepare(f, c), 48 * GB);
    });

    local("none", "nessun disco scelto", 175, [](Fixture& f) { prepare(f); });
    local("home-disk", "cartella sul disco del computer", 310, [](Fixture& f) {
        AppModel& m = prepare(f, localOnHome());
        measured(m, 8 * GB);
        m.setRepos({{DestinationID::local, repository(f, 6, 7'400'000'000)}});
    });
    local("disconnected", "disco non collegato, percorso lungo", 255, [](Fixture& f) {
        AppConfig c;
        c.localFolder = "/media/utente/Disco di backup con un nome molto lungo/Archivio/Copie di sicurezza/Quillmar";
        c.localEnabled = true;
        AppModel& m = prepare(f, c);
        m.setRepos({{DestinationID::local, repository(f, 3, std::nullopt)}});
    });

    drive("sign-in", "non collegato", 290, [](Fixture& f) { prepare(f); });
    drive("connecting", "accesso in corso nel browser", 290, [](Fixture& f) { prepare(f).setDriveConnecting(true); });
    drive(
        "connected", "collegato, con quota, versioni e credenziali aperte", 495,
        [](Fixture& f) {
            AppConfig c;
            c.driveEnabled = true;
            c.driveClientID = "1234-abcd.apps.googleusercontent.com";
            AppModel& m = prepare(f, c);
            m.setDriveConnected(true);
            m.setDriveQuota(Quota{3'200'000'000, 15 * GB});
            m.setRepos({{DestinationID::drive, repository(f, 9, 2'100'000'000)}});
            m.setHistory(dailyRuns(f, DestinationID::drive, 40'000'000));
        },
        "Component.onCompleted: p.credentialsShown = true");
    drive("error", "accesso annullato", 320,
          [](Fixture& f) { prepare(f).setDriveError(QString("Collegamento annullato")); });
    drive("forecast-warning", "previsione: spazio insufficiente", 385, [](Fixture& f) {
        AppConfig c;
        c.driveEnabled = true;
        AppModel& m = prepare(f, c);
        measured(m, 8 * GB);
        m.setDriveConnected(true);
        m.setDriveQuota(Quota{14'200'000'000, 15 * GB});
        m.setRepos({{DestinationID::drive, repository(f, 0, std::nullopt)}});
    });

    server("sftp", "modulo SFTP", 470, [](Fixture& f) { prepare(f, serverForm(ServerKind::sftp, "nas.local")); });
    server("webdav", "modulo WebDAV vuoto", 410,
           [](Fixture& f) { prepare(f, serverForm(ServerKind::webdav, "", "")); });
    server("s3", "modulo S3", 410, [](Fixture& f) {
        prepare(f, serverForm(ServerKind::s3, "https://s3.eu-central-1.example.com", "AKIAIOSFODNN7EXAMPLE"));
    });
    server("smb", "modulo SMB", 410, [](Fixture& f) { prepare(f, serverForm(ServerKind::smb, "fileserver.local")); });
    server("caution", "indirizzo senza https", 440,
           [](Fixture& f) { prepare(f, serverForm(ServerKind::webdav, " http://nas.local/dav")); });
    server("connecting", "prova del collegamento", 470,
           [](Fixture& f) { prepare(f, serverForm(ServerKind::sftp, "nas.local")).setServerConnecting(true); });
    // What rclone says of a refused SFTP login, put into words as the connection does.
    server("error", "accesso rifiutato", 500, [](Fixture& f) {
        prepare(f, serverForm(ServerKind::sftp, "nas.local"))
            .setServerError(QString::fromStdString(Rclone::serverError(
                "2026/03/02 09:41:07 CRITICAL: Failed to create file system for \"quillmar-server:backup/quillmar\": "
                "NewFs: couldn't connect SSH: ssh: handshake failed: ssh: unable to authenticate, attempted "
                "methods [none password], no supported methods remain")));
    });
    server("s3-versioning", "S3 collegato, versioning attivo", 355, [](Fixture& f) {
        connectedServer(f, serverForm(ServerKind::s3, "https://s3.eu-central-1.example.com"), QString("Enabled"));
    });
    server("s3-suspended", "S3 collegato, versioning sospeso", 370, [](Fixture& f) {
        connectedServer(f, serverForm(ServerKind::s3, "https://s3.eu-central-1.example.com"), QString("Suspended"));
    });
    server(
        "disconnect-question", "la domanda prima di scollegare", 400,
        [](Fixture& f) { connectedServer(f, serverForm(ServerKind::sftp, "nas.local"), std::nullopt); },
        // Asked once the panel is in the window, where the question finds its overlay.
        "Timer { interval: 50; running: true; onTriggered: p.askDisconnect() }");
    server("host-changed", "SFTP collegato con la chiave del server cambiata", 280, [](Fixture& f) {
        AppConfig c = serverForm(ServerKind::sftp, "nas.local");
        c.serverEnabled = true;
        AppModel& m = prepare(f, c);
        m.setServerConnected(true);
        const QString changed =
            "Il server si presenta con una chiave diversa da quella registrata. Se non l'hai "
            "cambiato tu, non collegarti da questa rete; altrimenti scollega e ricollega il server.";
        m.setServerError(changed);
        AppModel::RepoInfo broken;
        broken.error = "Il server si presenta con una chiave diversa da quella registrata: collegamento rifiutato";
        m.setRepos({{DestinationID::server, broken}});
    });

    kit("unconfirmed", "da confermare", [](Fixture& f) { prepare(f, kitConfig(false)); });
    kit(
        "ticked", "con la conferma spuntata", [](Fixture& f) { prepare(f, kitConfig(false)); },
        "Component.onCompleted: sheet.presenter.confirmed = true");
    kit("saved-on-this-computer", "dopo un salvataggio su questo computer", [](Fixture& f) {
        prepare(f, kitConfig(false))
            .setKitNotice(AppModel::Notice{"Il kit è salvato su questo Mac: se il Mac si rompe o viene rubato va perso "
                                           "con lui. Copialo su una chiavetta o stampalo.",
                                           true});
    });
    kit("saved-elsewhere", "dopo un salvataggio su una chiavetta", [](Fixture& f) {
        prepare(f, kitConfig(false))
            .setKitNotice(
                AppModel::Notice{"Kit salvato in /media/utente/CHIAVETTA/Kit di recupero Quillmar.txt.", false});
    });
    kit("copied", "chiave copiata", [](Fixture& f) { prepare(f, kitConfig(false)).setKeyCopied(true); });
    kit("confirmed", "già confermato", [](Fixture& f) { prepare(f, kitConfig(true)); });
    kit("no-key", "senza la chiave (portachiavi illeggibile)", [](Fixture& f) {
        AppModel& model = prepare(f, kitConfig(false));
        model.setPassword(QString());
        model.setKeyError(QString("Impossibile accedere alla chiave nel Portachiavi (errore 4)"));
    });
});

}  // namespace
