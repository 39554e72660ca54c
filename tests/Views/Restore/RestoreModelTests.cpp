// The restore page's model against a real restic repository made by the fixture.
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <nlohmann/json.hpp>

#include "AppModelHarness.h"
#include "Core/Preview.h"
#include "ModelChecks.h"
#include "TestSupport.h"
#include "Views/Restore/RestoreModel.h"
#include "Views/Restore/RestoreProgress.h"

using TestSupport::named;
using TestSupport::names;
using TestSupport::readFile;
using TestSupport::sh;
using TestSupport::writeFile;
namespace fs = std::filesystem;

namespace {

// Runs the event loop until `condition` holds; the limit only keeps a broken test from hanging.
bool settle(const std::function<bool()>& condition) {
    // Each pass handles waiting events, then sleeps 10 ms, so 6000 passes give up after a minute
    // or somewhat more. The second test of the condition spares the sleep when the events just
    // handled made it true.
    for (int i = 0; i < 6000 && !condition(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!condition()) QThread::msleep(10);
    }
    // Tested once more, so a condition that came true in the last pass still counts. False means
    // the limit ran out, which is why callers wrap the call in an assertion.
    return condition();
}

// Builds the version list a model is given, from pairs of id and backed-up paths, in the order
// written. The short id is the first eight characters of the id, the same cut the preview test
// expects in its folder name.
std::vector<Snap> versions(const std::vector<std::pair<std::string, std::vector<std::string>>>& list) {
    std::vector<Snap> out;
    for (const auto& [id, paths] : list) out.push_back(Snap{id, id.substr(0, 8), {}, paths, "host"});
    return out;
}

// A latch that holds restic runs whose arguments contain a given word until released.
struct Gate {
    // Guards `word` and `open`, which the test's thread sets while restic runs read them from
    // threads of their own.
    std::mutex mutex;
    std::condition_variable cv;
    std::string word;
    // Starts open, so tests that never call close() are not held up.
    bool open = true;
    void close(std::string w) {
        std::lock_guard lock(mutex);
        word = std::move(w);
        open = false;
    }
    // The flag changes under the lock and the notification follows after it is dropped, so a woken
    // run does not at once block on the mutex again.
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        cv.notify_all();
    }
    // Compares whole arguments with the word between asterisks, the form in which a search hands
    // its pattern to restic. After close("alpha") a run with the argument "*alpha*" waits, while a
    // listing or a search for another word goes straight through.
    void pass(const std::vector<std::string>& args) {
        std::unique_lock lock(mutex);
        if (std::find(args.begin(), args.end(), "*" + word + "*") == args.end()) return;
        // The predicate covers both a release that came before the wait began and a spurious
        // wake-up.
        cv.wait(lock, [&] { return open; });
    }
};

// Fixture that puts a RestoreModel over real restic runs. A test first calls backup(), or fills
// `repo`, `src` and `snapshot` itself, then builds a model from engines() or takes a listed one
// from opened(). Answers reach the model through the event loop, so each wait goes through
// settle().
class RestoreModelTest : public ::testing::Test {
  protected:
    std::string repo, src, snapshot;
    // Atomic because the runs happen off the test's thread. `run` and `runLines` raise `runs`
    // before the gate and `ended` after restic has exited, so a held search shows as a difference
    // between the two.
    std::atomic<int> runs = 0, ended = 0;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();

    void SetUp() override { Harness::ensureApplication(); }

    // Built anew for each run from the current `repo`, so `repo` has to be set before a model
    // starts anything and left alone while a run is under way.
    Environment env() const { return TestSupport::resticEnvironment(repo, "fixture key"); }

    // The same engine whatever destination is asked for. Its functions capture the fixture itself,
    // so no run may outlast the test that started it.
    EngineFor engines() {
        return [this](DestinationID) {
            RestoreEngine e;
            // The run is counted before it can be held at the gate, so a test can tell that it was
            // started even while restic has not been launched.
            e.run = [this, gate = gate](ProcessHandle& handle, const std::vector<std::string>& args) {
                ++runs;
                gate->pass(args);
                ProcessResult result = runProcess(handle, TestSupport::restic(), args, env());
                ++ended;
                return result;
            };
            e.runLines = [this, gate = gate](ProcessHandle& handle, const std::vector<std::string>& args,
                                             const ResticBrowse::LineSink& onLine) {
                ++runs;
                gate->pass(args);
                ProcessResult result = runProcess(handle, TestSupport::restic(), args, env(), std::nullopt, onLine);
                ++ended;
                return result;
            };
            // Restic's output goes straight to the descriptor `fd` instead of being collected.
            // This path has no gate, so a preview cannot be held back.
            e.runToFile = [this](ProcessHandle& handle, const std::vector<std::string>& args, int fd) {
                ++runs;
                return runProcess(handle, TestSupport::restic(), args, env(), std::nullopt, nullptr, fd);
            };
            // Keeps the last line of restic's error output. Trailing newlines go first, or the
            // last line would be empty: "first\nsecond\n" gives "second", and a text with no
            // newline left is returned whole.
            e.describe = [](const ProcessResult& r) {
                std::string text = r.errorOutput;
                while (!text.empty() && text.back() == '\n') text.pop_back();
                return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
            };
            return e;
        };
    }

    // Makes the source tree and a repository with one snapshot of it. A positive `bigBytes` adds
    // big.bin, a ninth entry at the top, for tests that need a restore slow enough to interrupt. A
    // failed ASSERT leaves this function only, not the test that called it.
    void backup(int64_t bigBytes = 0) {
        const std::string root = TestSupport::makeTempDir("restore");
        repo = root + "/repo";
        src = root + "/Home Anna";
        // The names are picked for the tests: file9 and file10 for the order of numbers, a*b.txt
        // for wildcards, two report.txt for a clash of names, and a space in the folder's own
        // name. photo.bin states its length because it contains a zero byte, where a plain string
        // would end.
        TestSupport::writeTree(src, {{"alpha.txt", "alpha"},
                                     {"file9", "nine"},
                                     {"file10", "ten"},
                                     {"a*b.txt", "star"},
                                     {"Docs/report.txt", "report"},
                                     {"Docs/inner/deep.txt", "deep"},
                                     {"Other/report.txt", "other report"},
                                     // Bytes that are not text: a preview must carry them unchanged.
                                     {"photo.bin", std::string("\x89PNG\r\n\x1a\n\0\xff\xfe binary\n", 20)}});
        // A relative link, listed like the other entries but refused by the preview.
        fs::create_symlink("file9", src + "/link");
        if (bigBytes > 0) {
            // Random bytes, since restic would compress or deduplicate regular ones and the
            // restore would be over too soon.
            ASSERT_EQ(sh("head -c " + std::to_string(bigBytes) + " /dev/urandom > '" + src + "/big.bin'").status, 0);
        }
        // Taken last, so everything written above is in the snapshot. Changes a test makes to
        // `src` afterwards are what a restore has to undo.
        snapshot = TestSupport::makeRepository(repo, "fixture key", src);
        ASSERT_FALSE(snapshot.empty());
    }

    // A model showing the fixture's folder, its listing arrived.
    std::unique_ptr<RestoreModel> opened() {
        auto model = std::make_unique<RestoreModel>(engines());
        // Attached before the first listing, so the checks are in place when the rows first
        // change.
        ModelChecks::watch(model->nodeList());
        model->syncSelection(versions({{snapshot, {src}}}));
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(settle([&] { return !model->loading(); }));
        return model;
    }
};

}  // namespace

// Each crumb carries the full path up to its own part, ready to be navigated to. The root is
// always first, under the name "Mac", and empty parts vanish: "/a//b/" gives "/", "/a" and "/a/b".
TEST(RestoreCrumbs, SplitThePathIntoTrail) {
    using C = RestoreModel::Crumb;
    const std::vector<std::pair<std::string, std::vector<C>>> cases = {
        {"/", {{"Mac", "/"}}},
        {"/Users/utente/Documenti",
         {{"Mac", "/"}, {"Users", "/Users"}, {"utente", "/Users/utente"}, {"Documenti", "/Users/utente/Documenti"}}},
        {"/a//b/", {{"Mac", "/"}, {"a", "/a"}, {"b", "/a/b"}}},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(RestoreModel::crumbs(path), expected) << path;
}

// The share is the finished items plus the fraction of the current one, over the total: half of
// the second of two is (1 + 0.5) / 2 = 0.75. The text counts from one, so index 1 of 3 reads
// "Elemento 2 di 3", and a total of zero bytes drops the "di" part.
TEST(RestoreProgress, EachItemTakesAnEqualShareOfTheBar) {
    EXPECT_DOUBLE_EQ(RestoreProgress::percent(0, 0, 2), 0.0);
    EXPECT_DOUBLE_EQ(RestoreProgress::percent(1.0, 0, 2), 0.5);
    EXPECT_DOUBLE_EQ(RestoreProgress::percent(0.5, 1, 2), 0.75);
    // A fixed locale, so the expected "1.234" does not depend on the machine's settings.
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    EXPECT_EQ(RestoreProgress::detail(1, 3, 2'000, 40'000, italian), QString("Elemento 2 di 3 · 2 KB di 40 KB"));
    EXPECT_EQ(RestoreProgress::detail(0, 1'234, 2'000, 0, italian), QString("Elemento 1 di 1.234 · 2 KB"));
}

// Within one item, fetching the data fills the first nine tenths and the move the last tenth: 1500
// of 3000 files moved is 0.9 + 0.1 × 0.5 = 0.95. A step's numbers are bytes while the first field
// is false and files once it is true.
TEST(RestoreProgress, TheMoveIntoPlaceHasItsShareAndItsLine) {
    using Step = ResticBrowse::RestoreStep;
    EXPECT_DOUBLE_EQ(RestoreProgress::fraction(Step{false, 0, 100}), 0.0);
    EXPECT_DOUBLE_EQ(RestoreProgress::fraction(Step{false, 100, 100}), 0.9);
    EXPECT_DOUBLE_EQ(RestoreProgress::fraction(Step{true, 0, 3000}), 0.9);
    EXPECT_DOUBLE_EQ(RestoreProgress::fraction(Step{true, 1500, 3000}), 0.95);
    EXPECT_DOUBLE_EQ(RestoreProgress::fraction(Step{true, 3000, 3000}), 1.0);
    EXPECT_DOUBLE_EQ(RestoreProgress::fraction(Step{true, 5, 0}), 0.9) << "no total: the bar waits at the move's start";
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    EXPECT_EQ(RestoreProgress::detail(1, 3, Step{true, 1234, 30000}, italian),
              QString("Elemento 2 di 3 · 1.234 di 30.000 file spostati"));
    EXPECT_EQ(RestoreProgress::detail(0, 1, Step{true, 7, 0}, italian), QString("Elemento 1 di 1 · 7 file spostati"));
    EXPECT_EQ(RestoreProgress::detail(0, 1, Step{false, 2'000, 40'000}, italian),
              QString("Elemento 1 di 1 · 2 KB di 40 KB"));
}

// A stop gives its own text alone, even when items were already restored. A failure adds the names
// of the restored items, but only if there are some, and a full run gives no error at all.
TEST(RestoreProgress, TheLastLineSaysWhatIsOnDisk) {
    struct Case {
        std::string name;
        std::vector<std::string> restored;
        size_t items;
        std::optional<std::string> stopped, failure, expected;
    };
    const std::vector<Case> cases = {
        {"all restored", {"a", "b"}, 2, std::nullopt, std::nullopt, std::nullopt},
        {"stopped during the second", {"a"}, 2, "Ripristino interrotto", std::nullopt, "Ripristino interrotto"},
        {"failed on the first", {}, 3, std::nullopt, "restic says no", "restic says no"},
        {"failed on the third",
         {"a", "b"},
         3,
         std::nullopt,
         "restic says no",
         "restic says no Già ripristinati: a, b."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RestoreProgress::endingError(c.restored, c.items, c.stopped, c.failure), c.expected) << c.name;
}

TEST_F(RestoreModelTest, ChoosesVersionsListsAndNavigates) {
    backup();
    RestoreModel model(engines());
    ModelChecks::watch(model.nodeList());
    // With no versions there is nothing to list: the model stays at the root, not loading, and
    // restic is not started.
    model.syncSelection(versions({}));
    EXPECT_FALSE(model.snapshot());
    EXPECT_EQ(model.path(), "/");
    EXPECT_TRUE(model.nodes().empty());
    EXPECT_FALSE(model.loading());
    EXPECT_EQ(runs, 0);

    model.syncSelection(versions({{snapshot, {src}}}));
    ASSERT_TRUE(settle([&] { return !model.loading(); }));
    ASSERT_FALSE(model.error()) << *model.error();
    // Folders come first, then the rest by name with numbers compared as numbers, so file9 stands
    // before file10. The symlink sorts among the files.
    EXPECT_EQ(names(model.nodes()), (std::vector<std::string>{"Docs", "Other", "a*b.txt", "alpha.txt", "file9",
                                                              "file10", "link", "photo.bin"}));
    EXPECT_EQ(model.nodeList()->rowCount(), 8);
    EXPECT_EQ(model.nodeList()->data(model.nodeList()->index(0), NodeListModel::NameRole).toString(), "Docs");
    EXPECT_TRUE(model.nodeList()->data(model.nodeList()->index(0), NodeListModel::IsDirRole).toBool());

    // The chosen version is still listed, behind a newer one: nothing changes, restic is not run.
    const int before = runs;
    // Ticked before the versions are synced again, so that a needless reload would show up as a
    // lost selection as well as an extra run.
    model.setSelected(QString::fromStdString(src + "/file9"), true);
    model.syncSelection(versions({{"ffffffffffffffff", {"/elsewhere"}}, {snapshot, {src}}}));
    EXPECT_EQ(model.snapshot(), snapshot);
    EXPECT_EQ(runs, before);
    ASSERT_EQ(model.selectedNodes().size(), 1u);
    // Row 4 is file9, after Docs, Other, a*b.txt and alpha.txt.
    EXPECT_TRUE(model.nodeList()->data(model.nodeList()->index(4), NodeListModel::SelectedRole).toBool());

    // The selection is emptied and loading set within the call itself, before restic has answered.
    model.navigate(QString::fromStdString(src + "/Docs"));
    EXPECT_TRUE(model.selection().empty()) << "every request starts with no selection";
    EXPECT_TRUE(model.loading());
    ASSERT_TRUE(settle([&] { return !model.loading(); }));
    EXPECT_EQ(names(model.nodes()), (std::vector<std::string>{"inner", "report.txt"}));
    EXPECT_EQ(model.crumbs(model.path()).back().name, "Docs");

    // A version without paths opens at the root.
    RestoreModel rootModel(engines());
    ModelChecks::watch(rootModel.nodeList());
    rootModel.syncSelection(versions({{snapshot, {}}}));
    EXPECT_EQ(rootModel.path(), "/");
    ASSERT_TRUE(settle([&] { return !rootModel.loading(); }));
    // The root of the snapshot holds just the first folder on the way down to `src`.
    ASSERT_EQ(rootModel.nodes().size(), 1u);
    EXPECT_TRUE(rootModel.nodes().front().isDir);

    // An unknown version fails with restic's words and shows no rows.
    model.setSnapshot("deadbeef");
    model.load();
    ASSERT_TRUE(settle([&] { return !model.loading(); }));
    ASSERT_TRUE(model.error());
    // The text passes through the engine's describe(), so it is the last line restic wrote to its
    // error output.
    EXPECT_NE(model.error()->find("no matching ID"), std::string::npos) << *model.error();
    EXPECT_TRUE(model.nodes().empty());
}

TEST_F(RestoreModelTest, SearchShowsOnlyTheNewestAnswer) {
    backup();
    auto model = opened();

    // The first search is held back inside restic's run until the second has been shown.
    gate->close("alpha");
    model->setSearchText(" \talpha\t ");
    model->search();
    // The query is trimmed for the search, while the text in the field stays as typed.
    EXPECT_EQ(model->activeQuery(), "alpha");
    EXPECT_EQ(model->searchText(), " \talpha\t ");
    // Capitals find the lower-case report.txt files, so case does not matter. This search is not
    // held, because its pattern lacks the gate's word.
    model->setSearchText("REPORT");
    model->search();
    ASSERT_TRUE(settle([&] { return !model->loading(); }));
    EXPECT_EQ(names(model->nodes()), (std::vector<std::string>{"report.txt", "report.txt"}));
    gate->release();
    // Equal counts mean that the released run has finished too. Without this wait the check below
    // could pass simply because the old answer had not come yet.
    ASSERT_TRUE(settle([&] { return ended == runs; }));
    // The overtaken answer is posted just after its run ended; let it arrive.
    for (int i = 0; i < 20; ++i) {
        QThread::msleep(20);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(names(model->nodes()), (std::vector<std::string>{"report.txt", "report.txt"}))
        << "the overtaken answer is dropped";
    EXPECT_FALSE(model->loading());

    // Wildcards are taken literally.
    model->setSearchText("a*b");
    model->search();
    ASSERT_TRUE(settle([&] { return !model->loading(); }));
    EXPECT_EQ(names(model->nodes()), (std::vector<std::string>{"a*b.txt"}));

    // Blanks alone list the folder again; opening a folder leaves the search.
    model->setSearchText("  \t");
    model->search();
    // Blanks trim to an empty query, which means no search, so the folder's eight entries return.
    EXPECT_EQ(model->activeQuery(), "");
    ASSERT_TRUE(settle([&] { return !model->loading(); }));
    EXPECT_EQ(model->nodes().size(), 8u);
    model->setSearchText("deep");
    model->search();
    ASSERT_TRUE(settle([&] { return !model->loading(); }));
    model->navigate(QString::fromStdString(src + "/Other"));
    // Both are cleared at once, before the folder's listing arrives.
    EXPECT_EQ(model->searchText(), "");
    EXPECT_EQ(model->activeQuery(), "");
    ASSERT_TRUE(settle([&] { return !model->loading(); }));
    EXPECT_EQ(names(model->nodes()), (std::vector<std::string>{"report.txt"}));
}

TEST_F(RestoreModelTest, RestoresInPlaceAndIntoAChosenFolder) {
    backup();
    auto model = opened();
    // Copies, because the model's nodes are replaced when it lists again further down.
    const Node file9 = named(model->nodes(), "file9"), docs = named(model->nodes(), "Docs"),
               star = named(model->nodes(), "a*b.txt");
    // Edited after the backup, so the old contents can only come back through the restore.
    writeFile(src + "/file9", "changed");
    writeFile(src + "/Docs/report.txt", "changed too");

    // No target means each item goes back where it came from. The files there are replaced without
    // the question about conflicts that a chosen folder brings.
    model->restore({file9, docs}, std::nullopt);
    ASSERT_TRUE(model->job());
    EXPECT_EQ(model->job()->title, "Ripristino di 2 elementi");
    EXPECT_EQ(model->job()->detail, "Preparazione...");
    ASSERT_TRUE(settle([&] { return model->job()->finished; }));
    EXPECT_FALSE(model->job()->error) << model->job()->error->toStdString();
    EXPECT_EQ(model->job()->detail, "Ripristino completato");
    EXPECT_DOUBLE_EQ(model->job()->percent, 1.0);
    // With several items, the first one is the path to reveal.
    EXPECT_EQ(model->job()->revealPath, QString::fromStdString(src + "/file9"));
    EXPECT_EQ(readFile(src + "/file9"), "nine");
    EXPECT_EQ(readFile(src + "/Docs/report.txt"), "report");

    // Into a chosen folder: a new job, the item under its own name.
    const std::string target = TestSupport::makeTempDir("chosen");
    // Kept to show that every restore is a job of its own with a new id.
    const QUuid first = model->job()->id;
    model->restore({star}, target);
    EXPECT_NE(model->job()->id, first);
    EXPECT_EQ(model->job()->title, "Ripristino di a*b.txt");
    ASSERT_TRUE(settle([&] { return model->job()->finished; }));
    EXPECT_FALSE(model->job()->error);
    EXPECT_EQ(model->job()->revealPath, QString::fromStdString(target + "/a*b.txt"));
    EXPECT_EQ(readFile(target + "/a*b.txt"), "star");

    // The same name is there now: the job asks before anything runs.
    writeFile(target + "/a*b.txt", "mine");
    // The trailing slash must not hide the clash with the file already there.
    model->restore({star}, target + "/");
    EXPECT_EQ(model->job()->conflicts, QStringList{"a*b.txt"});
    // Gives a restore that wrongly started time to show itself, since an absence cannot be waited
    // for.
    QThread::msleep(300);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->job()->finished);
    EXPECT_EQ(readFile(target + "/a*b.txt"), "mine");
    // The answer clears the conflicts, and only then does the restore run.
    model->confirmReplace();
    EXPECT_TRUE(model->job()->conflicts.isEmpty());
    ASSERT_TRUE(settle([&] { return model->job()->finished; }));
    EXPECT_EQ(readFile(target + "/a*b.txt"), "star");

    // Two ticked items with one name would land on each other.
    model->navigate(QString::fromStdString(src));
    ASSERT_TRUE(settle([&] { return !model->loading(); }));
    const Node a{src + "/Docs/report.txt", "report.txt", false, 6, std::nullopt};
    const Node b{src + "/Other/report.txt", "report.txt", false, 12, std::nullopt};
    // The target is empty, so the clash comes from the two items alone: both would be written as
    // report.txt.
    model->restore({a, b}, TestSupport::makeTempDir("empty"));
    EXPECT_EQ(model->job()->conflicts, QStringList{"report.txt"});
    // Closing a job that still waits for its answer drops it without restoring anything.
    model->closeJob();
    EXPECT_FALSE(model->job());

    // A failure on a later item names those already restored, which stay.
    fs::create_directories(target + "/alpha.txt");
    model->restore({star, named(model->nodes(), "alpha.txt")}, target);
    model->confirmReplace();
    ASSERT_TRUE(settle([&] { return model->job()->finished; }));
    ASSERT_TRUE(model->job()->error);
    EXPECT_EQ(model->job()->error->toStdString(),
              target + "/alpha.txt è una cartella e non viene sostituita Già ripristinati: a*b.txt.");
    EXPECT_EQ(readFile(target + "/a*b.txt"), "star");
    model->closeJob();

    // A failure on the first item skips the rest and reveals nothing.
    writeFile(src + "/alpha.txt", "edited");
    // A node the snapshot does not contain, put first so that the failure comes before anything is
    // restored.
    const Node gone{src + "/gone.txt", "gone.txt", false, 1, std::nullopt};
    model->restore({gone, named(model->nodes(), "alpha.txt")}, std::nullopt);
    ASSERT_TRUE(settle([&] { return model->job()->finished; }));
    ASSERT_TRUE(model->job()->error);
    EXPECT_TRUE(model->job()->error->contains("gone.txt")) << model->job()->error->toStdString();
    EXPECT_FALSE(model->job()->revealPath);
    EXPECT_EQ(readFile(src + "/alpha.txt"), "edited");

    // Nothing to restore, or no version: no job.
    model->closeJob();
    model->restore({}, std::nullopt);
    EXPECT_FALSE(model->job());
}

TEST_F(RestoreModelTest, InterruptingHalfwayKeepsTheOriginalAndSkipsTheRest) {
    // 256 << 20 is 268,435,456 bytes, enough for progress to be reported before the item is
    // finished.
    backup(256 << 20);
    auto model = opened();
    const std::string big = src + "/big.bin";
    const Node bigNode = named(model->nodes(), "big.bin"), file9 = named(model->nodes(), "file9");
    // `conv=notrunc` overwrites the first bytes and keeps the rest, so the file differs from the
    // snapshot without changing size.
    ASSERT_EQ(sh("printf 'edited since the backup' | dd of='" + big + "' conv=notrunc status=none").status, 0);
    // The reference copy lies beside `src`, outside the folder being restored into.
    const std::string copy = fs::path(src).parent_path() / "copy.bin";
    ASSERT_EQ(sh("cp '" + big + "' '" + copy + "'").status, 0);
    writeFile(src + "/file9", "changed");

    double seen = 0;
    QObject::connect(model.get(), &RestoreModel::jobChanged, [&] {
        const auto& job = model->job();
        // Interrupts at the first sign of progress and only once: `seen` is zero until then, and
        // interrupting may itself change the job.
        if (job && !job->finished && job->percent > 0 && seen == 0) {
            seen = job->percent;
            model->interrupt();
        }
    });
    model->restore({bigNode, file9}, std::nullopt);
    ASSERT_TRUE(settle([&] { return model->job()->finished; }));
    EXPECT_GT(seen, 0.0);
    // The first of two items fills at most half of the bar, so a value below 0.5 proves the stop
    // came during big.bin.
    EXPECT_LT(seen, 0.5) << "the bar moved while the first of two items was restored";
    EXPECT_EQ(model->job()->error, QString("Ripristino interrotto"));
    EXPECT_FALSE(model->job()->revealPath);
    EXPECT_EQ(sh("cmp -s '" + big + "' '" + copy + "'").status, 0) << "the original is byte-identical";
    EXPECT_EQ(readFile(src + "/file9"), "changed") << "the second item was skipped";
    // The staging folder goes once the sheet has been told.
    EXPECT_TRUE(TestSupport::waitFor(
        [&] {
            for (const auto& entry : fs::directory_iterator(src))
                if (entry.path().filename().string().starts_with(".quillmar-restore-")) return false;
            return true;
        },
        std::chrono::seconds(20)));
}

TEST_F(RestoreModelTest, PreviewsARegularFileIntoThePrivateFolder) {
    backup();
    // Through the application's own driver: the key on standard input, restic's note kept out of the file.
    const Restic driver{DestinationID::local, AppConfig{}, "fixture key", repo};
    // The engine is built from `driver` by reference, so `driver` is declared before the model and
    // outlives it. opened() is no use here, as it would bring the fixture's own engine.
    auto model = std::make_unique<RestoreModel>([&](DestinationID) { return RestoreEngine::of(driver); });
    ModelChecks::watch(model->nodeList());
    model->syncSelection(versions({{snapshot, {src}}}));
    ASSERT_TRUE(settle([&] { return !model->loading(); }));
    ASSERT_EQ(model->nodes().size(), 8u);
    const Node photo = named(model->nodes(), "photo.bin");
    model->preview(photo);
    EXPECT_TRUE(model->loading());
    ASSERT_TRUE(settle([&] { return !model->loading(); }));
    ASSERT_FALSE(model->error()) << *model->error();
    const std::string file = model->previewURL().toLocalFile().toStdString();
    // Previews are kept in one folder per version, named after the first eight characters of its
    // id.
    EXPECT_EQ(file, Preview::root() + "/" + snapshot.substr(0, 8) + "/photo.bin");
    EXPECT_EQ(Preview::root(), std::string(std::getenv("XDG_CACHE_HOME")) + "/Quillmar/Quillmar-Anteprima");
    EXPECT_EQ(readFile(file), readFile(src + "/photo.bin")) << "byte for byte, no note from restic";
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Masking with 07777 removes the file type bits and leaves the permissions: the file is
    // readable and writable by its owner alone, and the folder is closed to everyone else.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(Preview::root().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // Again: the same file is written anew.
    writeFile(file, "stale");
    model->setPreviewURL({});
    model->preview(photo);
    ASSERT_TRUE(settle([&] { return !model->loading(); }));
    EXPECT_EQ(readFile(file), readFile(src + "/photo.bin"));

    // A symlink is not a file: restic refuses, nothing is left behind, the last preview stays.
    const QUrl last = model->previewURL();
    model->preview(named(model->nodes(), "link"));
    ASSERT_TRUE(settle([&] { return !model->loading(); }));
    EXPECT_TRUE(model->error());
    EXPECT_EQ(model->previewURL(), last);
    // symlink_status looks at the link itself. A plain exists() would follow it and could miss a
    // link left behind with no target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Preview::root() + "/" + snapshot.substr(0, 8) + "/link")));

    // Names no file can have, and folders, start nothing.
    for (const std::string name : {"", ".", "..", "/", "a/..", "x/"}) {
        model->preview(Node{src + "/x", name, false, 1, std::nullopt});
        EXPECT_FALSE(model->loading()) << "'" << name << "'";
    }
    model->preview(named(model->nodes(), "Docs"));
    EXPECT_FALSE(model->loading());
}

TEST_F(RestoreModelTest, PreviewNeverWritesThroughASymlink) {
    backup();
    auto model = opened();
    const std::string elsewhere = TestSupport::makeTempDir("elsewhere");
    // The preview folder is replaced by a link to another folder. Its parent is made first, as the
    // link needs a place to stand.
    fs::remove_all(Preview::root());
    fs::create_directories(fs::path(Preview::root()).parent_path());
    fs::create_directory_symlink(elsewhere, Preview::root());

    model->preview(named(model->nodes(), "alpha.txt"));
    ASSERT_TRUE(settle([&] { return !model->loading(); }));
    ASSERT_TRUE(model->error());
    EXPECT_TRUE(model->previewURL().isEmpty());
    EXPECT_TRUE(fs::is_empty(elsewhere));

    // Deleting the preview folder removes the link, not what it points at.
    writeFile(elsewhere + "/keep", "keep");
    Preview::removeAll();
    EXPECT_FALSE(fs::exists(fs::symlink_status(Preview::root())));
    EXPECT_EQ(readFile(elsewhere + "/keep"), "keep");

    // A real preview folder holding a link to the outside: the link goes, the outside stays.
    model->preview(named(model->nodes(), "alpha.txt"));
    ASSERT_TRUE(settle([&] { return !model->loading(); }));
    ASSERT_FALSE(model->previewURL().isEmpty());
    fs::create_directory_symlink(elsewhere, Preview::root() + "/outside");
    Preview::removeAll();
    EXPECT_FALSE(fs::exists(Preview::root()));
    EXPECT_EQ(readFile(elsewhere + "/keep"), "keep");
}

TEST_F(RestoreModelTest, NamesThatAreNotUtf8AreBrowsedTickedAndRestoredThroughTheRows) {
    const std::string root = TestSupport::makeTempDir("bytes");
    repo = root + "/repo";
    src = root + "/src";
    // The bytes 0xFF and 0xFE never occur in UTF-8, so these names cannot be turned into text
    // without loss.
    TestSupport::writeTree(src, {{"bad\xff dir/in.txt", "inside"}, {"x\xfe", "fe"}, {"x\xff", "ff"}});
    snapshot = TestSupport::makeRepository(repo, "fixture key", src);
    ASSERT_FALSE(snapshot.empty());
    auto model = opened();
    // What the page hands back is what a row gave it.
    auto rowPath = [&](const std::string& name) {
        // Looks the row up by its raw bytes but returns the path as the row's role gives it, the
        // only form the page ever has.
        const auto& nodes = model->nodes();
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].name == name)
                return model->nodeList()
                    ->data(model->nodeList()->index(static_cast<int>(i)), NodeListModel::PathRole)
                    .toString();
        ADD_FAILURE() << name << " not listed";
        return QString();
    };
    EXPECT_EQ(names(model->nodes()), (std::vector<std::string>{"bad\xff dir", "x\xfe", "x\xff"}));
    // The shown name has the replacement character for the bad byte, so x\xfe and x\xff look
    // alike. Their path roles still differ, which is what the ticks and the restore below depend
    // on.
    EXPECT_EQ(model->nodeList()->data(model->nodeList()->index(1), NodeListModel::NameRole).toString(),
              QString("x\uFFFD"));

    model->navigate(rowPath("bad\xff dir"));
    ASSERT_TRUE(settle([&] { return !model->loading(); }));
    EXPECT_FALSE(model->error()) << *model->error();
    EXPECT_EQ(model->path(), src + "/bad\xff dir");
    EXPECT_EQ(names(model->nodes()), (std::vector<std::string>{"in.txt"}));
    const auto trail = RestoreModel::crumbs(model->path());
    EXPECT_EQ(trail.back().name, QString("bad\uFFFD dir"));
    // The last crumb but one is the parent folder, so its path has to lead back to `src` unharmed.
    model->navigate(trail[trail.size() - 2].path);
    ASSERT_TRUE(settle([&] { return !model->loading(); }));
    EXPECT_EQ(model->path(), src);

    model->setSelected(rowPath("x\xfe"), true);
    model->setSelected(rowPath("x\xff"), true);
    EXPECT_EQ(model->selectedNodes().size(), 2u) << "two look-alike names stay two items";
    const std::string target = TestSupport::makeTempDir("chosen");
    model->restoreSelected(QString::fromStdString(target));
    ASSERT_TRUE(settle([&] { return model->job() && model->job()->finished; }));
    EXPECT_FALSE(model->job()->error) << model->job()->error->toStdString();
    EXPECT_EQ(readFile(target + "/x\xfe"), "fe");
    EXPECT_EQ(readFile(target + "/x\xff"), "ff");
}

TEST_F(RestoreModelTest, TheBarMovesWhileTheItemIsMovedIntoPlace) {
    backup();
    for (int i = 0; i < 3000; ++i) writeFile(src + "/Many/f" + std::to_string(i), "snapshot");
    // A second snapshot, since the one from backup() was made before the 3000 files existed.
    // opened() then uses this newer id.
    snapshot = TestSupport::Repository{repo, "fixture key"}.backup(src, {.tag = ""});
    ASSERT_FALSE(snapshot.empty());
    for (int i = 0; i < 3000; ++i) writeFile(src + "/Many/f" + std::to_string(i), "edited");
    auto model = opened();

    std::vector<std::pair<double, QString>> seen;
    QObject::connect(model.get(), &RestoreModel::jobChanged, [&] {
        // The final change is left out, so the list holds only what was shown while the restore
        // was running.
        if (model->job() && !model->job()->finished) seen.emplace_back(model->job()->percent, model->job()->detail);
    });
    model->restore({named(model->nodes(), "Many")}, std::nullopt);
    ASSERT_TRUE(settle([&] { return model->job()->finished; }));
    EXPECT_EQ(model->job()->detail, "Ripristino completato");
    EXPECT_EQ(readFile(src + "/Many/f2999"), "snapshot");
    std::vector<double> moving;
    // These words appear only in the lines of the move, which tells its steps from those of
    // fetching the data.
    for (const auto& [percent, detail] : seen)
        if (detail.contains("file spostati")) moving.push_back(percent);
    ASSERT_GE(moving.size(), 2u) << "the move has lines of its own";
    // With a single item the whole bar is its share, so the move starts at 0.9.
    EXPECT_GE(moving.front(), 0.9);
    EXPECT_LT(moving.front(), moving.back()) << "and the bar goes on moving";
    // Over all recorded changes, from the fetch to the move, the bar may stand still but never
    // goes back.
    EXPECT_TRUE(
        std::is_sorted(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.first < b.first; }));
}
