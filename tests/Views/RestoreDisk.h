#pragma once
// A real repository on a local disk for the restore page's tests and pictures: a folder of the
// test's home backed up by restic itself, as this computer's backups are (its host name, the
// application's tag), at the moments asked for, and the settings and key that point the
// application model at it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "AppModelHarness.h"
#include "Core/Config.h"
#include "Core/Keychain.h"
#include "Core/ResticBrowse.h"
#include "TestSupport.h"

class RestoreDisk {
public:
    const std::string key = "restore-page-key-0123456789abcdefgh";
    std::string disk, source;
    std::vector<std::string> versions;  // ids, oldest first

    // The folder `name` in a new folder of the test's home.
    explicit RestoreDisk(const std::string& name = "Archivio di famiglia") {
        disk = TestSupport::makeTempDir("disk");
        source = TestSupport::makeTempDir("home") + "/" + name;
        std::filesystem::create_directories(source);
    }

    std::string repository() const { return disk + "/Quillmar.backup"; }

    void write(const std::vector<std::pair<std::string, std::string>>& tree) { TestSupport::writeTree(source, tree); }

    // One more version of the folder; `when` ("2025-03-01 21:15:00", local time) sets its date.
    void backup(const std::string& when = {}) {
        if (!std::filesystem::exists(repository())) {
            const auto made = TestSupport::restic(repository(), key, {"init"});
            ASSERT_EQ(made.status, 0) << made.errorOutput;
        }
        std::vector<std::string> args{"backup", "-q", source, "--host", Paths::hostname(), "--tag", "quillmar"};
        if (!when.empty()) args.insert(args.end(), {"--time", when});
        const auto r = TestSupport::restic(repository(), key, args);
        ASSERT_EQ(r.status, 0) << r.errorOutput;
        const auto listed = parseSnapshots(TestSupport::restic(repository(), key, {"snapshots", "--json", "-q"}).output);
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
