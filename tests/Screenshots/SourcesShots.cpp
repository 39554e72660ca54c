// The folders page in its states, and the Full Disk Access sheet.
#include <filesystem>

#include <QClipboard>

#include "Core/Config.h"
#include "Core/Paths.h"
#include "QuickScene.h"
#include "Shots.h"

namespace {

using Fixture = Shots::Fixture;

using Shots::narrowPage;
using Shots::widePage;

// The storage folder is shared by every shot: each starts from settings and sizes of its own.
AppModel& prepare(Fixture& f, const AppConfig& config = {}) {
    // The order matters. The settings are saved before the first `model()` call, so the model is
    // made over this shot's file. Work begun at its creation is then waited for, before the sizes
    // are emptied and the settings applied, so it cannot finish later and change the state being
    // posed.
    ConfigStore::save(config);
    AppModel& m = f.model();
    m.waitForBackgroundWork();
    m.setSourceSizes({});
    m.setConfig(config);
    return m;
}

// `name` may hold several levels separated by slashes: `create_directories` makes each missing
// one, accepts those already there, and throws if it cannot make one.
std::string folderUnderHome(const std::string& name) {
    const std::string path = Paths::home() + "/" + name;
    std::filesystem::create_directories(path);
    return path;
}

// Covers the path shapes the list has to draw: the home folder itself, a short name, a path too
// long for a narrow page, and one outside the home, which is not created here.
AppConfig severalFolders() {
    AppConfig c;
    c.sources = {
        Paths::home(), folderUnderHome("Progetti"),
        folderUnderHome("Documenti/Studio legale/Pratiche in corso/2025/Clienti con un nome molto lungo/Archivio"),
        "/srv/musica"};
    return c;
}

// Gives each configured folder an invented size, without reading the disk. It takes the folders
// from the model, so `prepare` must have applied the settings first.
void measuredAll(AppModel& m) {
    AppModel::Sizes sizes;
    int64_t bytes = 2'400'000'000;
    for (const std::string& folder : m.config().sources) {
        sizes[QString::fromStdString(folder)] = bytes;
        // A third of the last size plus a fixed amount keeps the values different and falling:
        // 2,400,000,000, then 871,234,567, then 361,646,089, then 191,783,263 for the four
        // folders.
        bytes = bytes / 3 + 71'234'567;
    }
    m.setSourceSizes(sizes);
}

// These shots have no `play` step: `setUp` alone must bring the page to its state. The target is
// the folders panel, so that panel has to be visible in every state registered here.
void page(std::string name, std::string title, int width, std::function<void(Fixture&)> setUp) {
    Shots::add({.name = "sources-" + name,
                .title = "Cartelle, " + title,
                .size = {width, 900},
                .view = "SourcesView",
                .setUp = std::move(setUp),
                .target = "foldersPanel"});
}

const Shots::Group sources([] {
    page("default", "impostazioni iniziali", widePage, [](Fixture& f) { prepare(f); });
    page("measured", "cartelle misurate, finestra minima", narrowPage,
         [](Fixture& f) { measuredAll(prepare(f, severalFolders())); });
    page("measuring", "misura in corso, una cartella già misurata", narrowPage, [](Fixture& f) {
        AppModel& m = prepare(f, severalFolders());
        // The map given here replaces the whole set of sizes, so the home folder is measured and
        // the other three are still waiting.
        m.setSourceSizes({{QString::fromStdString(Paths::home()), 2'400'000'000}});
        m.setMeasuring(true);
        m.setMeasuredSoFar(3'141'592'653);
    });
    // Both lists are emptied explicitly, so the picture does not depend on what a default
    // `AppConfig` holds.
    page("no-folders", "nessuna cartella e nessuna esclusione", narrowPage, [](Fixture& f) {
        AppConfig c;
        c.sources = {};
        c.excludes = {};
        c.excludeCaches = false;
        prepare(f, c);
    });
    Shots::add({.name = "sources-exclusion-refused",
                .title = "Cartelle, un'esclusione incollata con una tabulazione",
                .size = {narrowPage, 900},
                .view = "SourcesView",
                .setUp = [](Fixture& f) { prepare(f); },
                .play =
                    [](Quick::Scene& scene, Fixture&) {
                        // The click gives the field the focus that the two keys below need. The
                        // text goes through the clipboard because a tab typed as a key would
                        // normally move the focus instead of entering the text.
                        scene.click(scene.find("excludeField"));
                        QGuiApplication::clipboard()->setText("Scaricati\nFilm\tvecchi");
                        scene.key(Qt::Key_V, Qt::ControlModifier);
                        scene.key(Qt::Key_Return);
                        // The result is the shot's verdict: if the exclusion were accepted, no
                        // error would show and the shot would count as not reached.
                        return scene.find("excludeError")->isVisible();
                    },
                .target = "excludeError"});
    page("many-exclusions", "molte esclusioni che vanno a capo", narrowPage, [](Fixture& f) {
        AppConfig c;
        // The patterns are added after the ones a default `AppConfig` brings, so the panel shows
        // both.
        for (const char* extra : {"*.iso", "~/Scaricati/Film e serie da guardare più avanti", "target", "__pycache__",
                                  "~/.local/share/Steam", ".venv", "*.tmp"})
            c.excludes.push_back(extra);
        prepare(f, c);
    });
    page("long-exclusion", "un'esclusione più lunga del pannello, tagliata nella sua capsula", narrowPage,
         [](Fixture& f) {
             AppConfig c;
             c.excludes.push_back(
                 "~/Documenti/Archivio delle pratiche dello studio legale/2025/Clienti con un nome molto lungo/"
                 "Corrispondenza e bozze da non salvare/*.bak");
             prepare(f, c);
         });

    Shots::add({.name = "window-sources",
                .title = "Cartelle nella finestra alla misura minima",
                .size = {980, 660},
                .view = "RootView",
                .setUp =
                    [](Fixture& f) {
                        // `prepare` returns the fixture's one model, the same object `f.model()`
                        // gives on the next line, so the section changes on the model that has
                        // just been filled.
                        measuredAll(prepare(f, severalFolders()));
                        f.model().setSection(AppModel::Section::sources);
                    },
                .target = "foldersPanel"});

    // The sheet on its own frame, as the main window presents it.
    for (const char* action : {"measure", "backup"}) {
        // The first raw string ends just after the opening quote of `action`, and the second
        // begins with the closing one, so the loop's word lands between them as `action:
        // "measure"`. The explicit `QByteArray` is needed because two character pointers cannot be
        // joined with `+`.
        Shots::add({.name = std::string("access-sheet-") + action,
                    .title = std::string("Accesso completo al disco, in attesa: ") + action,
                    .size = {narrowPage, 560},
                    .qml = Shots::onGround(QByteArray(R"(
    Sheet {
        sheetWidth: 500
        visible: true
        AccessSheet { objectName: "subject"; app: root.app; action: ")") +
                                           action + R"("; width: parent.width }
    }
)"),
                    .setUp = [](Fixture& f) { prepare(f); },
                    .settleMs = 400});
    }
});

}  // namespace
