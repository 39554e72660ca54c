#pragma once
// A local disk that a test plugs in and out under the running model: a file system of its own at
// /mnt/quillmar-disk, in a mount namespace of the test process's own, holding a repository with one
// version of a small folder of this computer's. Unplugged, the folder left behind is on the system
// disk, as it is on most machines.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "Core/Paths.h"
#include "TestSupport.h"

class PluggableDisk {
  public:
    const std::string folder = "/mnt/quillmar-disk";

    // Makes the disk and its repository under `key`, and leaves it unplugged. Skips the test where
    // this machine gives no mounts of the test's own: call it under ASSERT_NO_FATAL_FAILURE and
    // return when the test IsSkipped().
    void prepare(const std::string& key) {
        if (const auto refused = mounts_.enter()) GTEST_SKIP() << *refused;
        // /mnt as an empty folder of the system disk; ours alone.
        if (!mounts_.bind(TestSupport::makeTempDir("mnt"), "/mnt"))
            GTEST_SKIP() << "no bind mount here: " << std::strerror(errno);
        // A file system of its own that keeps its contents while the disk is unplugged.
        contents_ = TestSupport::makeTempDir("disk-contents");
        ASSERT_TRUE(mounts_.add("tmpfs", contents_, "tmpfs", 0, "size=64m")) << std::strerror(errno);
        std::filesystem::create_directory(folder);

        ASSERT_TRUE(plug());
        const std::string data = TestSupport::makeTempDir("data");
        TestSupport::writeFile(data + "/a.txt", "a");
        TestSupport::Repository repo{folder + "/Quillmar.backup", key};
        ASSERT_FALSE(repo.backup(data, {.host = Paths::hostname()}).empty());
        unplug();
        const auto left = Paths::volume(folder);
        if (!left || left->mountPoint.starts_with("/mnt"))
            GTEST_SKIP() << "the temporary folders are on a file system of their own";
    }

    bool plug() { return mounts_.bind(contents_, folder); }
    void unplug() { mounts_.remove(folder); }

    // Another file system mounted and unmounted again, which is none of the model's business.
    bool anotherComesAndGoes() {
        const std::string other = TestSupport::makeTempDir("other");
        if (!mounts_.add("tmpfs", other, "tmpfs", 0, "size=1m")) return false;
        mounts_.remove(other);
        return true;
    }

  private:
    TestSupport::PrivateMounts mounts_;
    std::string contents_;
};
