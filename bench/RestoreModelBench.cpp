// A version folder of many entries, from the click (navigate) to the rows in the list model, against
// the time restic's own `ls` of that folder takes. Makes its own tree and repository.
// Usage: restore_model_bench [ENTRIES] [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QCoreApplication>
#include <QThread>

#include <nlohmann/json.hpp>

#include "BenchSupport.h"
#include "Core/Roles.h"
#include "Views/Restore/RestoreModel.h"

namespace {

// The bench's own runs of restic: nothing cancels them.
ProcessHandle uncancelled;

using Clock = std::chrono::steady_clock;

using Bench::median;
using Bench::ms;

}  // namespace

// Times three things on the same folder in each run: restic's listing alone, the parse of that
// output, and the model's whole way from navigate to filled rows. A failed set-up ends with 2; a
// wrong row count is only reported on stderr, and the figures are still printed.
int main(int argc, char** argv) {
    Roles::enter(argc, argv);
    const long entries = argc > 1 ? std::atol(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    QCoreApplication app(argc, argv);

    const auto restic = Tools::find("restic");
    if (!restic) {
        std::fprintf(stderr, "restic not found\n");
        return 2;
    }
    // A string of its own, since mkdtemp replaces the X's in place through data().
    std::string work = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/quillmar-rbench-XXXXXX";
    if (!::mkdtemp(work.data())) return 2;
    const std::string folder = work + "/big folder", repo = work + "/repo";
    ::mkdir(folder.c_str(), 0755);
    Bench::fillFolder(folder, entries, "entry");
    // The cache lies inside the work folder too, so the runs leave the user's restic cache alone
    // and it goes with the rest at the end.
    const Environment env{
        {"RESTIC_REPOSITORY", repo}, {"RESTIC_PASSWORD", "bench"}, {"RESTIC_CACHE_DIR", work + "/cache"}};
    if (runProcess(uncancelled, *restic, {"init", "-q"}, env).status != 0 ||
        runProcess(uncancelled, *restic, {"backup", "-q", folder}, env).status != 0) {
        std::fprintf(stderr, "restic init/backup failed\n");
        return 2;
    }
    const std::string snapshot =
        nlohmann::json::parse(runProcess(uncancelled, *restic, {"snapshots", "--json", "-q"}, env).output)
            .at(0)
            .at("id")
            .get<std::string>();

    // The model reaches restic only through these functions, which use the same binary and
    // environment as the direct runs, so the two times can be compared.
    RestoreEngine engine;
    engine.run = [&](ProcessHandle& handle, const std::vector<std::string>& args) {
        return runProcess(handle, *restic, args, env);
    };
    engine.runLines = [&](ProcessHandle& handle, const std::vector<std::string>& args,
                          const ResticBrowse::LineSink& onLine) {
        return runProcess(handle, *restic, args, env, std::nullopt, onLine);
    };
    engine.describe = [](const ProcessResult& r) { return r.errorOutput; };
    // Whatever destination is asked for, the answer is a copy of the one engine. Its functions
    // refer to restic and env, which are declared before the model and so outlive it.
    RestoreModel model([&](DestinationID) { return engine; });
    model.setSnapshot(snapshot);

    std::vector<double> lsTimes, parseTimes, modelTimes;
    for (int r = 0; r < runs; ++r) {
        auto start = Clock::now();
        // The output is collected whole here, and parsed only after the clock has been read and
        // restarted.
        const ProcessResult ls = runProcess(uncancelled, *restic, ResticBrowse::listArguments(snapshot, folder), env);
        lsTimes.push_back(ms(Clock::now() - start));
        start = Clock::now();
        const auto rows = ResticBrowse::parseList(ls.output, folder);
        parseTimes.push_back(ms(Clock::now() - start));
        if (rows.size() != static_cast<size_t>(entries)) std::fprintf(stderr, "parsed %zu rows\n", rows.size());

        // From the click to the rows: the same folder is opened again from the root each time.
        model.navigate("/");
        while (model.loading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The root's listing has finished by now, so its time stays out of the figure.
        start = Clock::now();
        // The loop below needs loading() to be true as soon as this returns. Were it still false,
        // the loop would end at once, and the row count check would report the shortfall.
        model.navigate(QString::fromStdString(folder));
        while (model.loading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        // Includes restic's run, the parse and the filling of the list, with the event loop
        // turning in slices of about 1 ms.
        modelTimes.push_back(ms(Clock::now() - start));
        if (model.nodeList()->rowCount() != entries)
            std::fprintf(stderr, "model has %d rows\n", model.nodeList()->rowCount());
    }
    std::printf("entries %ld, runs %d (medians)\n", entries, runs);
    std::printf("restic ls --json alone:        %8.1f ms\n", median(lsTimes));
    std::printf("parse + display order:         %8.1f ms\n", median(parseTimes));
    std::printf("click to model rows:           %8.1f ms\n", median(modelTimes));
    // A ratio of the two medians, not a median of each run's ratio: 500 ms over 400 ms prints 1.25
    // x.
    std::printf("model over restic ls:          %8.2f x\n", median(modelTimes) / median(lsTimes));
    std::error_code ec;
    // With an error code, a file that cannot be removed neither throws nor changes the exit
    // status.
    std::filesystem::remove_all(work, ec);
    return 0;
}
