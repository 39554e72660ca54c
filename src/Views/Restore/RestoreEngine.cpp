#include "Views/Restore/RestoreEngine.h"

#include "App/AppModel.h"

RestoreEngine RestoreEngine::of(const Restic& restic) {
    RestoreEngine engine;
    engine.run = [restic](const std::vector<std::string>& args, ProcessHandle* handle) { return restic.run(args, handle); };
    engine.runLines = [restic](const std::vector<std::string>& args, const ResticBrowse::LineSink& onLine) {
        return restic.run(args, nullptr, onLine);
    };
    engine.runToFile = [restic](const std::vector<std::string>& args, int output, ProcessHandle* handle) {
        return restic.run(args, handle, nullptr, output);
    };
    engine.describe = [](const ProcessResult& result) { return Restic::describe(result).message; };
    return engine;
}

EngineFor enginesOf(const AppModel& app) {
    return [&app](DestinationID dest) { return RestoreEngine::of(app.restoreEngine(dest)); };
}
