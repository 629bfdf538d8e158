// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FileSave.h"
#include "app/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Each test works in a folder under the system temporary directory named after the process id, so
// test processes running side by side do not share files.
class FileSaveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("rollix-save-" + std::to_string(::getpid()));
        // A folder left by an earlier run with the same process id is removed, so every test
        // starts without Dir existing.
        fs::remove_all(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }
    fs::path Dir;
};
} // namespace

TEST_F(FileSaveTest, ReplacesTheFileAndLeavesNoTemporary) {
    std::string path = (Dir / "sub" / "MubDat.ini").string();
    // The "sub" folder does not exist yet, so this first save also has to create the missing
    // parent folders.
    ASSERT_TRUE(SaveFileAtomic(path, "first", 5));
    ASSERT_TRUE(SaveFileAtomic(path, "second!", 7));
    auto bytes = LoadPlainFile(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "second!");
    // Counting the entries checks that the second save replaced the file in place and left no
    // temporary file beside it.
    int files = 0;
    for (auto& e : fs::directory_iterator(Dir / "sub")) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(FileSaveTest, FailedSaveKeepsTheOldFile) {
    std::string path = (Dir / "keep.dat").string();
    ASSERT_TRUE(SaveFileAtomic(path, "old", 3));
    // With read and search rights but no write right on the folder, no new file, such as the
    // temporary, can be created in it.
    fs::permissions(Dir, fs::perms::owner_read | fs::perms::owner_exec);
    bool saved = SaveFileAtomic(path, "new", 3);
    // Rights are restored before any assertion can return early, so TearDown can still remove the
    // folder.
    fs::permissions(Dir, fs::perms::owner_all);
    // A process whose rights bypass folder permissions saves anyway, and then there is nothing to
    // check.
    if (saved) GTEST_SKIP() << "running with rights that ignore folder permissions";
    auto bytes = LoadPlainFile(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "old");
}

TEST_F(FileSaveTest, FailedRenameReportsFailureAndLeavesNoTemporary) {
    // A folder where the file should go: the final rename fails even for root.
    fs::create_directories(Dir / "MubDat.ini" / "inside");
    EXPECT_FALSE(SaveFileAtomic((Dir / "MubDat.ini").string(), "data", 4));
    int entries = 0;
    // Only the blocking folder "MubDat.ini" should remain in Dir.
    for (auto& e : fs::directory_iterator(Dir)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1) << "the temporary file is removed";
    EXPECT_TRUE(fs::is_directory(Dir / "MubDat.ini" / "inside"));
}

TEST_F(FileSaveTest, DamagedFileIsKeptAside) {
    std::string path = (Dir / "MubDat.ini").string();
    ASSERT_TRUE(SaveFileAtomic(path, "garbage", 7));
    // KeepAsideDamaged moves the file to a new name and returns that name; an empty result would
    // mean nothing was kept.
    std::string aside = KeepAsideDamaged(path);
    ASSERT_FALSE(aside.empty());
    EXPECT_FALSE(fs::exists(path));
    auto bytes = LoadPlainFile(aside);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "garbage");
    // A second damaged file in the same second gets its own name.
    ASSERT_TRUE(SaveFileAtomic(path, "again", 5));
    std::string aside2 = KeepAsideDamaged(path);
    EXPECT_NE(aside2, aside);
    EXPECT_TRUE(fs::exists(aside));
}

TEST(Paths, UserFoldersFollowTheEnvironment) {
    const char* oldHome = std::getenv("HOME");
    // HOME is copied because the pointer getenv returned need not stay valid once setenv changes
    // the variable.
    std::string savedHome = oldHome ? oldHome : "";
    ::setenv("ROLLIX_HOME", "/x/home", 1);
    // ROLLIX_HOME takes precedence and serves as both folders, with a trailing slash added.
    EXPECT_EQ(UserConfigDir(), "/x/home/");
    EXPECT_EQ(UserDataDir(), "/x/home/");
    ::unsetenv("ROLLIX_HOME");
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    ::setenv("XDG_DATA_HOME", "/data/", 1);
    // An XDG folder gets exactly one slash before "rollix/", whether or not it already ended in
    // one.
    EXPECT_EQ(UserConfigDir(), "/cfg/rollix/");
    EXPECT_EQ(UserDataDir(), "/data/rollix/");
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", "/home/p", 1);
    EXPECT_EQ(UserConfigDir(), "/home/p/.config/rollix/");
    EXPECT_EQ(UserDataDir(), "/home/p/.local/share/rollix/");
    // HOME is restored only when it was set before; otherwise the test's value stays.
    if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(Paths, AppDirIsTheExecutableFolderOrTheDataOption) {
    InitAppDir();
    ASSERT_FALSE(AppDir.empty());
    EXPECT_EQ(AppDir.back(), '/');
    // The test binary itself sits in the folder InitAppDir finds.
    EXPECT_TRUE(fs::exists(AppDir + "rollix_app_tests"));
    // A given data folder replaces the executable's folder and also gets a trailing slash.
    InitAppDir("/opt/data");
    EXPECT_EQ(AppDir, "/opt/data/");
}

// Which temporary files of a save are stale: the writer's process id in the
// name decides. This process saves nothing while it looks, so its own are
// stale; a running process may still be writing; a name without an id comes
// from an older build and is left alone, as is every other file.
TEST_F(FileSaveTest, StaleTemporariesAreThoseOfProcessesNoLongerRunning) {
    fs::create_directories(Dir);
    // The child exits at once and is reaped, so its process id names a process that no longer
    // runs.
    const pid_t gone = ::fork();
    // _exit ends the child without running exit handlers or flushing the output buffers it copied
    // from the parent.
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    // getppid gives the process that started this one, which is still running while the test runs.
    const std::string self = std::to_string(::getpid()), running = std::to_string(::getppid());
    const struct {
        std::string Name;
        bool Removed;
    } cases[] = {
        {"MubDat.ini.tmp-" + std::to_string(gone) + "-a1B2c3", true},
        {"MubDat.ini.tmp-" + self + "-Zz9yY8", true},
        {"MubDat.ini.tmp-" + running + "-q0w9e8", false},
        {"MubDat.ini.tmp-Ab12Cd", false},
        {"MubDat.ini.bak.tmp-" + std::to_string(gone) + "-a1B2c3", false}, // another file's
        {"MubDat.ini.tmp-" + std::to_string(gone) + "-a1B2c3-x", false},
        {"MubDat.ini", false},
    };
    // SaveFileAtomic is used here only to create each file under its exact name.
    for (const auto& c : cases)
        ASSERT_TRUE(SaveFileAtomic((Dir / c.Name).string(), "x", 1)) << c.Name;
    // Of the seven files, only the ones named with the reaped child's id and with this process's
    // id are removed.
    EXPECT_EQ(RemoveStaleTemporaries((Dir / "MubDat.ini").string()), 2);
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(Dir / c.Name), !c.Removed) << c.Name;
}
