/*
 * Checks the folder helpers against the real file system and environment: where the program sits,
 * where its documents go, and how missing folders get made.
 */
#include "Platform/Host/HostPaths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/TempDir.h"

namespace {

TEST(HostPathsTest, ExecutableFolderHoldsThisTest) {
  const std::string strFolder = nsQV::GetExecutableFolder();
  ASSERT_FALSE(strFolder.empty());
  // The test's own executable must carry this file name, or the lookup fails.
  EXPECT_EQ(access((strFolder + "/HostPaths_test").c_str(), X_OK), 0) << strFolder;
}

TEST(HostPathsTest, DocumentsFollowTheXDGRules) {
  setenv("HOME", "/home/player", 1);
  // An unset, empty or relative data folder is ignored, as the XDG rules ask, and the path under
  // HOME is used.
  const struct {
    const char* szDataHome;
    const char* szFolder;
  } cases[] = {
      {"/data", "/data/quorvel"},
      {nullptr, "/home/player/.local/share/quorvel"},
      {"", "/home/player/.local/share/quorvel"},
      {"relative/data", "/home/player/.local/share/quorvel"},
  };
  for (const auto& c : cases) {
    if (c.szDataHome) {
      setenv("XDG_DATA_HOME", c.szDataHome, 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(nsQV::GetDefaultDocumentsFolder(), c.szFolder) << (c.szDataHome ? c.szDataHome : "(unset)");
  }
}

TEST(HostPathsTest, MakeFoldersMakesEveryMissingOneOrSaysWhy) {
  qvtest::TempDir dir;
  std::string strError;
  EXPECT_TRUE(nsQV::MakeFolders(dir / "a/b/c", strError)) << strError;
  EXPECT_TRUE(dir.Exists("a/b/c"));
  // A folder that already exists counts as success, and a trailing slash is accepted.
  EXPECT_TRUE(nsQV::MakeFolders(dir / "a/b/c/", strError)) << strError;
  dir.WriteFile("file", "x");
  EXPECT_FALSE(nsQV::MakeFolders(dir / "file", strError));
  EXPECT_EQ(strError, dir / "file is not a folder");
  EXPECT_FALSE(nsQV::MakeFolders(dir / "file/below", strError));
  EXPECT_NE(strError.find("cannot make the folder " + dir / "file/below"), std::string::npos) << strError;
  EXPECT_FALSE(nsQV::MakeFolders("", strError));
}

}  // namespace
