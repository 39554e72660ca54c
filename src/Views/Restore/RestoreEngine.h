#pragma once
// How the model reaches one repository: restic runs with its location and key already settled.
#include <functional>
#include <string>
#include <vector>

#include "Core/Config.h"
#include "Core/Restic.h"
#include "Core/ResticBrowse.h"
#include "Core/Shell.h"
#include "Core/StagedRestore.h"

struct RestoreEngine {
    ResticBrowse::Run run;
    // A run that hands restic's output over line by line as it comes (a folder's listing).
    ResticBrowse::RunLines runLines;
    ResticBrowse::Describe describe;
    // A run whose standard output goes, unchanged, to the open descriptor `output` (a file's bytes).
    ResticBrowse::RunToFile runToFile;

    // The engine of one restic driver (copied: a `Restic` is a plain value, safe on any thread).
    static RestoreEngine of(const Restic& restic);
};

// The engine that serves a destination: this machine's repository, or another machine's backup
// while one is open.
using EngineFor = std::function<RestoreEngine(DestinationID)>;

class AppModel;
// The engines the application model serves: this machine's destinations, or the other machine's
// backup while one is open. The model must outlive the restore page that uses them.
EngineFor enginesOf(const AppModel& app);
