#pragma once
// A real repository (TestSupport::Repository) on a local disk for the restore page's tests and
// pictures: a folder of the home backed up as this computer's backups are (its host name, the
// application's tag), at the moments asked for, and the settings and key that point the
// application model at it. Header-only over the core, so the screenshot tool (which has a main
// of its own) can use it too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "AppModelHarness.h"
#include "Core/Config.h"
#include "Core/Keychain.h"
#include "Core/Paths.h"
#include "Core/ResticBrowse.h"
#include "Core/Shell.h"
#include "TestSupport.h"

class RestoreDisk {
  public:
    const std::string key = "restore-page-key-0123456789abcdefgh";
    std::string disk, source;
    std::vector<std::string> versions;  // ids, oldest first

    // The folder `name` in a new folder of the home, or in the home's folder `homeFolder` when one is
    // named (a path that reads the same at every run, for pictures).
    explicit RestoreDisk(const std::string& name = "Archivio di famiglia", const std::string& homeFolder = {}) {
        disk = newFolder("disk");
        const char* home = std::getenv("HOME");
        source =
            (homeFolder.empty() ? newFolder("home") : std::string(home && *home ? home : "/tmp") + "/" + homeFolder) +
            "/" + name;
        std::filesystem::create_directories(source);
    }

    // A new empty folder in the home.
    static std::string newFolder(const std::string& hint) {
        const char* home = std::getenv("HOME");
        std::string path = std::string(home && *home ? home : "/tmp") + "/" + hint + "-XXXXXX";
        if (!::mkdtemp(path.data())) throw std::runtime_error("mkdtemp failed");
        return path;
    }

    std::string repository() const { return disk + "/Quillmar.backup"; }

    // Each file of `tree` (path under the folder, content), with the folders on the way.
    void write(const std::vector<std::pair<std::string, std::string>>& tree) const {
        for (const auto& [path, content] : tree) {
            const std::filesystem::path file = source + "/" + path;
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
        }
    }

    TestSupport::Repository repo() const { return {repository(), key}; }
    ProcessResult restic(const std::vector<std::string>& args) const { return repo().restic(args); }

    // One more version of the folder; `when` ("2025-03-01 21:15:00", local time) sets its date.
    void backup(const std::string& when = {}) {
        ASSERT_FALSE(repo().backup(source, {.host = Paths::hostname(), .time = when}).empty());
        const auto listed = parseSnapshots(restic({"snapshots", "--json", "-q"}).output);
        ASSERT_TRUE(listed);
        versions.clear();
        for (auto it = listed->rbegin(); it != listed->rend(); ++it) versions.push_back(it->id);
    }

    // The settings of a computer that backs up to this disk, and its key in the session's keyring.
    void configure() const {
        Harness::storeKey(key, Keychain::repositoryKey);
        AppConfig config;
        config.keySaved = true;
        config.localEnabled = true;
        config.localFolder = disk;
        config.sources = {source};
        ConfigStore::save(config);
    }
};
