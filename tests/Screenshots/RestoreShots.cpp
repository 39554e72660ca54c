// The restore page in each of its states, over a real repository made by real backups of a folder
// with long Italian names, operated through the page as a user would: the page states, the listing,
// a search, ticked items, both questions, the preview and the progress sheet.
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickItem>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "../Views/PageTestSupport.h"
#include "../Views/Restore/RestoreDisk.h"
#include "Core/Paths.h"
#include "QuickScene.h"
#include "Shots.h"
#include "Views/Restore/RestorePagePresenter.h"

namespace {

namespace fs = std::filesystem;

// The page area of the main window at its first size, and at its smallest.
const QSize pageSize{Shots::widePage, 720};
const QSize smallestPage{Shots::narrowPage, 660};

// Callers put paths between single quotes in the script, so a path with an apostrophe in it would
// end the quoting early.
void shell(const std::string& script) { runProcess(TestSupport::uncancelled(), "/bin/sh", {"-c", script}); }

// One repository for every picture: four versions over three days of a folder of the kinds of
// files a home holds, dated before the fixed moment of the pictures (2 March 2025).
RestoreDisk& archive() {
    // Built on the first call, which comes when the first shot over the archive is set up, and
    // kept for the rest of the run. Later shots share it, so a shot must leave its source folder
    // and repository as it found them.
    static RestoreDisk* disk = [] {
        auto* d = new RestoreDisk("Archivio di famiglia", "Scrivania");
        // The shots below look these names up letter for letter through rowOf(), so renaming a
        // file here means renaming it there too. Paths are relative to the source folder.
        d->write({{"Documenti/nota.txt", "Spesa: pane, latte, uova.\n"},
                  {"Documenti/Relazione trimestrale sull'andamento delle vendite nella regione Emilia-Romagna.pdf",
                   "%PDF-1.4\n%fine\n"},
                  {"Documenti/Lettera di presentazione.txt", "Gentile dottoressa,\n"},
                  {"Fotografie delle vacanze in Sardegna e Corsica, estate 2024/spiaggia.jpg", "jpg"},
                  {"Musica/canzone per la nonna.mp3", "mp3"},
                  {"Progetti di ristrutturazione della casa al mare/nota spese marzo.txt", "Piastrelle: 420 euro\n"},
                  {"Progetti di ristrutturazione della casa al mare/Preventivi delle ditte/Bagno e cucina/"
                   "Immagini dei rivestimenti scelti/piastrella azzurra.jpg",
                   "jpg"},
                  {"Appunti della riunione di condominio del 12 febbraio.txt",
                   "Ordine del giorno\n\n1. Rifacimento della facciata: preventivi di tre ditte.\n"
                   "2. Pulizia delle scale: nuovo orario, il martedì e il venerdì mattina.\n"
                   "3. Varie ed eventuali.\n\nPresenti: Rossi, Bianchi, Esposito, Romano, Colombo.\n"},
                  {"Dichiarazione dei redditi 2024 - modello 730 precompilato.pdf", "%PDF-1.4\n"},
                  {"Foto del matrimonio di Giulia e Marco.jpg", std::string(180000, 'x')},
                  {"Nota di credito 2024.pdf", "%PDF-1.4\n"},
                  {"archivio lettere.zip", "PK"},
                  {"video del compleanno.mp4", std::string(2400000, 'v')},
                  {"avvia-backup.sh", "#!/bin/sh\nexec quillmar --backup\n"}});
        ::chmod((d->source + "/avvia-backup.sh").c_str(), 0755);
        // A real picture: a sunset over the sea.
        QImage sunset(640, 400, QImage::Format_RGB32);
        QPainter painter(&sunset);
        // The gradient runs from y 0 to y 260, the height of the sky rectangle it fills; the sea
        // takes the remaining 140 rows of the 400.
        QLinearGradient sky(0, 0, 0, 260);
        sky.setColorAt(0, QColor(0x2b, 0x3a, 0x67));
        sky.setColorAt(1, QColor(0xf4, 0xa2, 0x61));
        painter.fillRect(0, 0, 640, 260, sky);
        painter.fillRect(0, 260, 640, 140, QColor(0x1d, 0x4e, 0x6b));
        painter.setBrush(QColor(0xff, 0xd1, 0x66));
        painter.setPen(Qt::NoPen);
        // Centred on the horizon at y 260 with a radius of 60, the sun spans y 200 to 320. It is
        // drawn last, so its lower half lies over the sea.
        painter.drawEllipse(QPointF(320, 260), 60, 60);
        // The painter would otherwise stay active on the image until the function returns; ending
        // it completes the drawing before the image is saved.
        painter.end();
        sunset.save(QString::fromStdString(d->source + "/Tramonto a Cala Gonone.png"));
        // A real executable, for the shot of the refused preview. copy_file throws when the source
        // is missing or the target already exists.
        fs::copy_file("/bin/true", d->source + "/strumento");
        // A big file, so that a restore is still running when its sheet is drawn.
        shell("head -c 268435456 /dev/urandom > '" + d->source + "/Copia del disco del vecchio computer.img'");
        // Runs once every file is in place, because adding a file to a folder changes the folder's
        // own time, and before the first backup, so that the versions record this date. find
        // passes the folders as well as the files, and -h dates a symbolic link itself instead of
        // what it points to.
        shell("find '" + d->source + "' -exec touch -h -d '2025-02-20 17:45' {} +");
        // Oldest first: one version on 28 February, one on 1 March and two on 2 March. The source
        // does not change in between, so the four versions hold the same files.
        for (const char* when :
             {"2025-02-28 18:30:00", "2025-03-01 21:15:00", "2025-03-02 08:05:00", "2025-03-02 09:40:00"})
            d->backup(when);
        return d;
    }();
    return *disk;
}

// The panel answers with this folder; the opener records.
const std::shared_ptr<Harness::FakeDialogs>& panel() {
    // One object serves every fixture, so a shot can set the answer through panel() after its
    // model has been built. An answer stays set until another replaces it.
    static auto p = std::make_shared<Harness::FakeDialogs>();
    return p;
}

// The next pictures start from the default settings again (the model, gone first, took every
// restore it ran with it).
void forgetSettings() {
    // With an error code the removal does not throw. That matters because this also runs from a
    // deleter while a fixture is being destroyed, where an exception would end the program. A file
    // that is not there is no error.
    std::error_code ec;
    fs::remove(Paths::supportFile("config.json"), ec);
}

// Has to come before the first f.model(): the fixture calls `serve` once, while it builds the
// model, and later changes to it would have no effect.
void standIns(Shots::Fixture& f) {
    f.serve = [](AppServices& s) {
        s.dialogs = panel();
        s.opener = std::make_shared<PageTest::Opener>();
    };
    // A shared_ptr with a deleter runs it even when it holds null, so this entry is purely an
    // action for the end of the fixture. The fixture drops its model before it empties `held`, so
    // the settings go after the model that used them.
    f.held.push_back(std::shared_ptr<void>(nullptr, [](void*) { forgetSettings(); }));
}

// The picture is not taken when the state it should show was not reached.
void require(bool ok, const char* what) {
    // render() catches this and reports the text as the reason the shot failed; the run then goes
    // on with the next shot.
    if (!ok) throw std::runtime_error(what);
}

// The archive's settings, with its versions read before the page is made.
void onArchive(Shots::Fixture& f) {
    // The settings are written first, because the model is made at the first f.model() below and
    // has to find them.
    archive().configure();
    standIns(f);
    AppModel& model = f.model();
    require(QTest::qWaitFor(
                [&] {
                    // contains() is asked first because at() throws for a destination that has no
                    // entry yet. Versions must be present here, unlike in onDisk().
                    return model.repos().contains(DestinationID::local) &&
                           !model.repos().at(DestinationID::local).snapshots.empty();
                },
                60000),
            "the archive's versions did not load");
}

// Settings with the disk enabled at `folder`.
void onDisk(Shots::Fixture& f, const std::string& folder) {
    // The folder need not hold a repository, or even exist: the shots of an empty disk and of an
    // unavailable one both come through here.
    AppConfig config;
    config.keySaved = true;
    config.localEnabled = true;
    config.localFolder = folder;
    ConfigStore::save(config);
    standIns(f);
    AppModel& model = f.model();
    require(QTest::qWaitFor(
                [&] {
                    // The end of loading is enough, whatever it brought, since an error or an
                    // empty list is just what some of these shots show.
                    return model.repos().contains(DestinationID::local) &&
                           !model.repos().at(DestinationID::local).loading;
                },
                60000),
            "the disk's versions did not load");
}

// --- Playing the page -------------------------------------------------------------------------

RestorePagePresenter& presenter(Quick::Scene& scene) {
    // Searches the whole tree by type, so it works both when the page is the root view and when it
    // sits inside the main window.
    auto* p = scene.root()->findChild<RestorePagePresenter*>();
    if (!p) throw std::runtime_error("no restore page");
    return *p;
}

QQuickItem* item(Quick::Scene& scene, const QString& name) { return scene.findShown(name); }

void listed(Quick::Scene& scene) {
    RestorePagePresenter& page = presenter(scene);
    // On failure the page's own title, text and overlay go into the message, so the report tells
    // which state the page was stuck in.
    if (!PageTest::waitListed(page))
        throw std::runtime_error("the listing did not arrive: " + page.stateTitle().toStdString() + " / " +
                                 page.stateText().toStdString() + " / " + page.overlayText().toStdString());
    Quick::settle(60);
}

// The answer to a search, rows or none.
void answered(Quick::Scene& scene) {
    // Waits for loading to end and does not look at the rows, so a search that finds nothing
    // counts as answered too.
    require(QTest::qWaitFor([&] { return !presenter(scene).restore()->loading(); }, 60000), "no answer");
    Quick::settle(60);
}

// The list scrolled so that `row` shows whole.
void showRow(Quick::Scene& scene, const QString& row) {
    // A list view makes items for the rows in or near its visible part, so a row further down may
    // have no item to find until the list is scrolled to it.
    QQuickItem* list = item(scene, "nodeList");
    // positionViewAtIndex belongs to the QML list and has no public C++ counterpart, so it is
    // invoked by name. Contain moves the list no further than needed, and not at all when the row
    // already shows whole.
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row.toInt()), Q_ARG(int, 2 /* Contain */));
    Quick::settle(60);
}

// The pause comes first so that a scroll or layout change just made is over before the item's
// position is used.
void click(Quick::Scene& scene, const QString& name) {
    Quick::settle(30);
    scene.click(item(scene, name));
}

// Gives the row as text because the object names are built from it: the third entry gives "2", and
// its parts are "row2", "tick2" and "preview2". The match is exact and the first one wins. The
// number holds for the present listing, so look it up again after opening a folder or searching.
QString rowOf(Quick::Scene& scene, const std::string& name) {
    const auto& nodes = presenter(scene).restore()->nodes();
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return QString::number(i);
    throw std::runtime_error(name + " is not listed");
}

void tick(Quick::Scene& scene, const std::string& name) {
    const QString row = rowOf(scene, name);
    // The box must be in view before it can be clicked, and the listing can be longer than the
    // page.
    showRow(scene, row);
    click(scene, "tick" + row);
}

// The click gives the field the keyboard, so the typed term lands there; Return then sends it.
void search(Quick::Scene& scene, const std::string& term) {
    click(scene, "searchField");
    scene.type(term);
    scene.key(Qt::Key_Return);
    answered(scene);
}

// Unlike tick() this does not scroll, so the folder's row has to be in view already. It returns
// once the folder's own listing has arrived, which lets calls follow one another down a path.
void open(Quick::Scene& scene, const std::string& folder) {
    scene.click(item(scene, "row" + rowOf(scene, folder)));
    listed(scene);
}

// Looked up as a plain QObject because a Qt Quick popup is not an item. A sheet that does not
// exist yet, or has no `opened` property, reads as closed, so this can be polled from the start.
bool sheetOpen(Quick::Scene& scene, const char* name) {
    QObject* sheet = scene.root()->findChild<QObject*>(name);
    return sheet && sheet->property("opened").toBool();
}

void waitSheet(Quick::Scene& scene, const char* name) {
    require(QTest::qWaitFor([&] { return sheetOpen(scene, name); }, 60000), "the sheet did not open");
    Quick::settle(60);
}

void preview(Quick::Scene& scene, const std::string& name) {
    const QString row = rowOf(scene, name);
    showRow(scene, row);
    // The row goes under the pointer before its preview button is looked up, and the short pause
    // gives the row time to react.
    scene.hover(item(scene, "row" + row));
    Quick::settle(30);
    click(scene, "preview" + row);
    waitSheet(scene, "previewWindow");
}

// A restore of `name` into a new folder holding `already` (each a file; names ending in "/" are folders).
void restoreElsewhere(Quick::Scene& scene, const std::string& name, const std::vector<std::string>& already = {}) {
    const std::string target = RestoreDisk::newFolder("destinazione");
    // "Nota di credito 2024.pdf/" makes a folder of that name, while the same entry without the
    // slash makes a small text file.
    for (const auto& entry : already) {
        if (entry.ends_with('/'))
            fs::create_directories(target + "/" + entry);
        else
            std::ofstream(target + "/" + entry) << "già qui";
    }
    // The answer must be ready before the click below, which is what makes the page ask for a
    // folder.
    panel()->folders = {QString::fromStdString(target)};
    // Adds to the rows a shot has already ticked, so all of them go to the same folder.
    tick(scene, name);
    // Returns without waiting, since what opens next depends on `already`: the question about
    // replacing when a name is taken, the progress sheet when none is. The caller waits for the
    // one it expects.
    click(scene, "restoreElsewhere");
}

// Must match the name of the file archive() fills with 268435456 random bytes, that is 256 MiB.
const std::string big = "Copia del disco del vecchio computer.img";

// `play` reaches the state shown; it throws, saying why, when it cannot.
void add(std::string name, std::string title, std::function<void(Shots::Fixture&)> setUp,
         std::function<void(Quick::Scene&, Shots::Fixture&)> play = {}, QString target = "restoreView",
         QSize size = pageSize, int settleMs = -1) {
    // `target` is the item render() hides to check that the picture shows it, so it names the part
    // the shot is about. A negative `settleMs` leaves the pause before the picture to render(); 0
    // or more is used as given.
    Shots::Shot shot{.name = std::move(name),
                     .title = std::move(title),
                     .size = size,
                     .view = "RestoreView",
                     .setUp = std::move(setUp),
                     .target = std::move(target),
                     .settleMs = settleMs};
    // A shot without a play keeps an empty function, which render() skips. The wrapper returns
    // true because these plays report failure by throwing.
    if (play)
        shot.play = [play](Quick::Scene& scene, Shots::Fixture& f) {
            play(scene, f);
            return true;
        };
    Shots::add(std::move(shot));
}

// Constructing the group stores this function before main() starts, and main() calls it once the
// home and time zone are set. It captures nothing, so that it converts to a plain function
// pointer. The calls inside just register shots; set-ups and plays run later, as each shot is
// rendered.
const Shots::Group restore([] {
    add("restore-no-destination", "Ripristina, nessuna destinazione attiva", [](Shots::Fixture& f) {
        // The pictures before this one may have left a destination enabled in the settings.
        forgetSettings();
        standIns(f);
        f.model();
    });
    add("restore-loading", "Ripristina, versioni in caricamento", [](Shots::Fixture& f) {
        onDisk(f, RestoreDisk::newFolder("disco-vuoto"));
        // The loading state is put in by hand after onDisk() has waited for the real read to end,
        // so no late result of that read replaces it before the picture.
        AppModel::Repos repos;
        repos[DestinationID::local] = AppModel::RepoInfo{{}, std::nullopt, std::nullopt, true};
        f.model().setRepos(repos);
    });
    add("restore-error", "Ripristina, versioni non disponibili",
        [](Shots::Fixture& f) { onDisk(f, "/media/utente/Disco di Anna"); });
    // A newly made folder lets the read finish with no versions to list.
    add("restore-no-versions", "Ripristina, nessuna versione",
        [](Shots::Fixture& f) { onDisk(f, RestoreDisk::newFolder("disco-vuoto")); });
    add("restore-listing", "Ripristina, una versione e la sua cartella", onArchive,
        [](Quick::Scene& scene, Shots::Fixture&) { listed(scene); });
    add(
        "restore-listing-smallest", "Ripristina, alla misura minima della finestra", onArchive,
        [](Quick::Scene& scene, Shots::Fixture&) { listed(scene); }, "restoreView", smallestPage);
    add(
        "restore-folder", "Ripristina, dentro una cartella con il percorso lungo", onArchive,
        [](Quick::Scene& scene, Shots::Fixture&) {
            listed(scene);
            open(scene, "Progetti di ristrutturazione della casa al mare");
        },
        "restoreView", smallestPage);
    add(
        "restore-deep-folder", "Ripristina, un percorso più lungo della barra: le cartelle prima cedono il posto",
        onArchive,
        [](Quick::Scene& scene, Shots::Fixture&) {
            listed(scene);
            // Four levels, opened one at a time: each name can be found only once the folder above
            // it has been listed.
            for (const char* folder : {"Progetti di ristrutturazione della casa al mare", "Preventivi delle ditte",
                                       "Bagno e cucina", "Immagini dei rivestimenti scelti"})
                open(scene, folder);
        },
        "crumbs", smallestPage);
    add("restore-search", "Ripristina, risultati di una ricerca", onArchive, [](Quick::Scene& scene, Shots::Fixture&) {
        listed(scene);
        search(scene, "nota");
    });
    add("restore-search-none", "Ripristina, una ricerca senza risultati", onArchive,
        [](Quick::Scene& scene, Shots::Fixture&) {
            listed(scene);
            // No file or folder that archive() writes has this text in its name.
            search(scene, "fattura del gas");
        });
    add(
        "restore-ticked", "Ripristina, elementi selezionati e una riga sotto il puntatore", onArchive,
        [](Quick::Scene& scene, Shots::Fixture&) {
            listed(scene);
            tick(scene, "Documenti");
            tick(scene, "Appunti della riunione di condominio del 12 febbraio.txt");
            tick(scene, "Foto del matrimonio di Giulia e Marco.jpg");
            // Comes after the ticks, because each of those moves the pointer to a box. The shot's
            // 400 ms then let the row's look under the pointer settle.
            scene.hover(
                item(scene, "row" + rowOf(scene, "Dichiarazione dei redditi 2024 - modello 730 precompilato.pdf")));
        },
        "restoreView", pageSize, 400);
    add(
        "restore-ticked-smallest", "Ripristina, elementi selezionati alla misura minima", onArchive,
        [](Quick::Scene& scene, Shots::Fixture&) {
            listed(scene);
            // The file ticked next lies inside a folder, so it is not in the first listing; the
            // search brings it up.
            search(scene, "nota");
            tick(scene, "nota spese marzo.txt");
        },
        "restoreView", smallestPage);
    add(
        "restore-tick-focus", "Ripristina, da tastiera: Tab porta alla casella della riga, Spazio la spunta", onArchive,
        [](Quick::Scene& scene, Shots::Fixture&) {
            listed(scene);
            QQuickItem* list = item(scene, "nodeList");
            list->forceActiveFocus(Qt::TabFocusReason);
            // Goes down to the third row wherever the list starts: two presses from index 0, three
            // from -1. The limit of ten keeps a list that ignores the key from looping for ever,
            // and the check below then fails the shot.
            for (int i = 0; i < 10 && list->property("currentIndex").toInt() < 2; ++i) scene.key(Qt::Key_Down);
            scene.tab();
            scene.key(Qt::Key_Space);
            // Compares the item that really has the keyboard, so a Tab that went to another
            // control fails here instead of giving a misleading picture.
            require(scene.window().activeFocusItem() == item(scene, "tick2"), "the box did not take the keyboard");
        },
        "tick2");
    add(
        "restore-in-place-question", "Ripristina, la domanda prima di sovrascrivere", onArchive,
        [](Quick::Scene& scene, Shots::Fixture&) {
            listed(scene);
            tick(scene, "Nota di credito 2024.pdf");
            // The question is left unanswered, so nothing is written over the source folder that
            // later shots rely on.
            click(scene, "restoreInPlace");
            waitSheet(scene, "inPlaceQuestion");
        },
        "inPlaceQuestionConfirm");
    add(
        "restore-replace-question", "Ripristina in..., la domanda sui nomi già presenti", onArchive,
        [](Quick::Scene& scene, Shots::Fixture&) {
            listed(scene);
            // This row and the one restoreElsewhere() ticks are restored together, and both names
            // are already in the target, so the question covers two files.
            tick(scene, "Nota di credito 2024.pdf");
            restoreElsewhere(scene, "Appunti della riunione di condominio del 12 febbraio.txt",
                             {"Appunti della riunione di condominio del 12 febbraio.txt", "Nota di credito 2024.pdf"});
            waitSheet(scene, "replaceQuestion");
        },
        "replaceQuestionConfirm");
    add(
        "restore-preview-text", "Anteprima di un testo", onArchive,
        [](Quick::Scene& scene, Shots::Fixture&) {
            listed(scene);
            preview(scene, "Appunti della riunione di condominio del 12 febbraio.txt");
        },
        "previewText");
    add(
        "restore-preview-image", "Anteprima di un'immagine", onArchive,
        [](Quick::Scene& scene, Shots::Fixture&) {
            listed(scene);
            preview(scene, "Tramonto a Cala Gonone.png");
            Quick::settle(200);  // the picture is read in the background
        },
        "previewImage");
    add(
        "restore-preview-refused", "Anteprima rifiutata di un programma", onArchive,
        [](Quick::Scene& scene, Shots::Fixture&) {
            listed(scene);
            // The preview window opens for a refused file as well, so the usual wait for it holds
            // here too.
            preview(scene, "strumento");
        },
        "closePreview");
    add(
        "restore-progress-running", "Ripristino in corso", onArchive,
        [](Quick::Scene& scene, Shots::Fixture&) {
            listed(scene);
            restoreElsewhere(scene, big);
            waitSheet(scene, "progressSheet");
            // Percent above 0 shows that the restore has begun to move. The shot settles for 0 ms,
            // so the picture is taken while the big file is still being written; the fixture
            // cancels the restore when it goes.
            require(QTest::qWaitFor([&] { return presenter(scene).sheetPercent() > 0; }, 60000), "no progress");
        },
        "interruptRestore", pageSize, 0);
    add(
        "restore-progress-failed", "Ripristino non riuscito", onArchive,
        [](Quick::Scene& scene, Shots::Fixture&) {
            listed(scene);
            // A folder of the same name stands where the file would go.
            restoreElsewhere(scene, "Nota di credito 2024.pdf", {"Nota di credito 2024.pdf/"});
            waitSheet(scene, "replaceQuestion");
            // The taken name brings up the question first. Confirming it starts the restore, which
            // then fails on the folder.
            click(scene, "replaceQuestionConfirm");
            waitSheet(scene, "progressSheet");
            // The close button appears when a restore ends, whether it failed or succeeded, so the
            // completed shot waits for the same sign.
            require(QTest::qWaitFor([&] { return presenter(scene).sheetCloseShown(); }, 60000), "did not end");
        },
        "sheetMessage", pageSize, 400);
    add(
        "restore-progress-done", "Ripristino completato", onArchive,
        [](Quick::Scene& scene, Shots::Fixture&) {
            listed(scene);
            // The target folder is empty, so no question comes and the progress sheet opens
            // directly.
            restoreElsewhere(scene, "Appunti della riunione di condominio del 12 febbraio.txt");
            waitSheet(scene, "progressSheet");
            require(QTest::qWaitFor([&] { return presenter(scene).sheetCloseShown(); }, 60000), "did not end");
        },
        "revealRestored", pageSize, 400);
    // In the main window at its smallest, reached from the sidebar.
    Shots::add({.name = "restore-in-window",
                .title = "Ripristina nella finestra, alla misura minima",
                .size = {980, 660},
                .view = "RootView",
                .setUp = onArchive,
                .play =
                    [](Quick::Scene& scene, Shots::Fixture&) {
                        scene.click(scene.findShown(QStringLiteral("sidebarItem_restore")));
                        Quick::settle(700);  // the page rises into place
                        listed(scene);
                        // This shot goes to Shots::add without the wrapper, so it has to return
                        // true itself; render() counts false as a state not reached.
                        return true;
                    },
                .target = "restoreView"});
    add(
        "restore-other-computer", "Ripristina, il backup di un altro computer",
        [](Shots::Fixture& f) {
            // Loads the archive first, because its versions are needed to fill the other
            // computer's backup.
            onArchive(f);
            AppModel& model = f.model();
            // A copy, so the list stays whole whatever the model does to its own repositories when
            // the other backup is set. The archive itself plays that backup: same key and
            // repository, with another computer's name.
            const auto snapshots = model.repos().at(DestinationID::local).snapshots;
            model.setForeign(AppModel::ForeignBackup{
                Restic{DestinationID::local, model.config(), archive().key, archive().repository()},
                QStringLiteral("MacBook-di-Anna"), snapshots});
        },
        [](Quick::Scene& scene, Shots::Fixture&) { listed(scene); }, "backToThisMac");
});

}  // namespace
