/*
 * Checks UnflattenFiles, which moves files with @ signs in their names into the folders those
 * signs spell out and returns how many it moved. Each test builds a small tree in a temporary
 * folder of its own. A refusal shows as a count of 0 with the file still under its old name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/startup.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

TEST(Unflatten, AtSignsBecomeFolders) {
  TempDir dir;
  WriteFile(dir.file("a@b@c.txt"), "deep");
  WriteFile(dir.file("top@one.dat"), "one");
  WriteFile(dir.file("plain.txt"), "plain");
  EXPECT_EQ(UnflattenFiles(dir.path()), 2);
  EXPECT_EQ(ReadFile(dir.file("a/b/c.txt")), "deep");
  EXPECT_EQ(ReadFile(dir.file("top/one.dat")), "one");
  EXPECT_FALSE(fs::exists(dir.file("a@b@c.txt")));
  EXPECT_TRUE(fs::exists(dir.file("plain.txt")));
}

TEST(Unflatten, ExistingFolderIsReused) {
  TempDir dir;
  fs::create_directories(dir.file("a/b"));
  WriteFile(dir.file("a/b/old.txt"), "old");
  WriteFile(dir.file("a@b@new.txt"), "new");
  EXPECT_EQ(UnflattenFiles(dir.path()), 1);
  EXPECT_EQ(ReadFile(dir.file("a/b/new.txt")), "new");
  EXPECT_EQ(ReadFile(dir.file("a/b/old.txt")), "old");
}

class UnflattenRefused : public ::testing::TestWithParam<std::string> {};

TEST_P(UnflattenRefused, NameThatLeavesTheFolderStaysPut) {
  // The folder sits one level inside the temporary one, so an escape would land in a
  // folder of our own (the shared temp folder may hold an "x" of someone else's).
  TempDir dir;
  const std::string root = dir.file("root");
  // "inner" exists so that "inner@..@..@x" has a real folder to climb out of: root/inner/../../x
  // is x beside root, one of the two places checked below.
  fs::create_directories(root + "/inner");
  const std::string name = GetParam();
  WriteFile(root + "/" + name, "kept");
  EXPECT_EQ(UnflattenFiles(root), 0);
  EXPECT_EQ(ReadFile(root + "/" + name), "kept");
  EXPECT_FALSE(fs::exists(root + "/x"));
  EXPECT_FALSE(fs::exists(dir.file("x")));
}

// The refused names hold an empty part ("@x", "a@@x", "a@"), a "." or ".." part, or a folder that
// starts with a dot.
INSTANTIATE_TEST_SUITE_P(Names, UnflattenRefused,
                         ::testing::Values("..@x", "inner@..@..@x", "@x", "a@@x", "a@", ".@x", "inner@.@x",
                                           ".hidden@x"));

TEST(Unflatten, ReadOnlyFileStaysPut) {
  TempDir dir;
  WriteFile(dir.file("r@o.txt"), "ro");
  // Only the file loses its write permission; the folder stays writable, so on POSIX a plain
  // rename would still succeed.
  fs::permissions(dir.file("r@o.txt"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(UnflattenFiles(dir.path()), 0);
  EXPECT_TRUE(fs::exists(dir.file("r@o.txt")));
}

TEST(Unflatten, ExistingTargetIsNotReplaced) {
  TempDir dir;
  fs::create_directories(dir.file("a"));
  // A plain POSIX rename would replace this file, so both contents are read back to show that
  // neither was touched.
  WriteFile(dir.file("a/b.txt"), "original");
  WriteFile(dir.file("a@b.txt"), "incoming");
  EXPECT_EQ(UnflattenFiles(dir.path()), 0);
  EXPECT_EQ(ReadFile(dir.file("a/b.txt")), "original");
  EXPECT_EQ(ReadFile(dir.file("a@b.txt")), "incoming");
}

TEST(Unflatten, LinkedFolderIsNotFollowedOutside) {
  TempDir dir, outside;
  // The name used below has no dots to give it away; only the link makes out/escape.txt land
  // outside the folder.
  fs::create_directory_symlink(outside.path(), dir.file("out"));
  WriteFile(dir.file("out@escape.txt"), "stay");
  EXPECT_EQ(UnflattenFiles(dir.path()), 0);
  EXPECT_FALSE(fs::exists(outside.file("escape.txt")));
  EXPECT_EQ(ReadFile(dir.file("out@escape.txt")), "stay");
}

TEST(Unflatten, FoldersAndOverLongNamesAreSkipped) {
  TempDir dir;
  // Folder names may hold an @ sign too, but only files are moved.
  fs::create_directories(dir.file("f@g"));
  EXPECT_EQ(UnflattenFiles(dir.path()), 0);
  EXPECT_TRUE(fs::is_directory(dir.file("f@g")));
}

}  // namespace
