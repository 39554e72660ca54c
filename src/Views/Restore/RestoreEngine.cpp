/*
 * Wraps a Restic value in the callables of a RestoreEngine. Each one that runs restic holds its
 * own copy, so the engine can move to a background task without referring back to the driver.
 */
#include "Views/Restore/RestoreEngine.h"

#include "App/AppModel.h"

RestoreEngine RestoreEngine::of(const Restic& restic) {
    RestoreEngine engine;
    engine.run = [restic](ProcessHandle& handle, const std::vector<std::string>& args) {
        return restic.run(handle, args);
    };
    engine.runLines = [restic](ProcessHandle& handle, const std::vector<std::string>& args,
                               const ResticBrowse::LineSink& onLine) { return restic.run(handle, args, onLine); };
    engine.runToFile = [restic](ProcessHandle& handle, const std::vector<std::string>& args, int output) {
        return restic.run(handle, args, nullptr, output);
    };
    engine.describe = [](const ProcessResult& result) { return Restic::describe(result).message; };
    return engine;
}

EngineFor enginesOf(const AppModel& app) {
    // The application is asked anew at each call, so the engine matches its state at that moment.
    return [&app](DestinationID dest) { return RestoreEngine::of(app.restoreEngine(dest)); };
}
