#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/engine/Components.h"
#include "support/Shell.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::TempDir;

using TestSupport::RunResult;

// Runs a shell command from the given folder, with no assets folder named in the environment.
RunResult RunIn(const TempDir& dir, const std::string& command) {
  auto out = dir / "output.txt";
  return TestSupport::RunShell("cd '" + dir.Path().string() + "' && env -u TESSEL_ASSETS_DIR " + command,
                               out);
}

// The installed game runs from its prefix alone and reads the assets installed beside it, not the
// source tree's: a broken installed level configuration stops it and is named.
TEST(InstallTest, TheInstalledGameRunsOnItsInstalledAssets) {
  TempDir dir;
  const fs::path prefix = dir / "prefix";
  auto install = RunIn(dir, std::string("'") + TESSEL_CMAKE_COMMAND + "' --install '" + TESSEL_BUILD_DIR +
                                "' --prefix '" + prefix.string() + "'");
  ASSERT_EQ(install.code, 0) << install.output;

  const fs::path game = prefix / TESSEL_INSTALL_BINDIR / "tessel";
  const fs::path levels = prefix / TESSEL_INSTALL_ASSETS_DIR / "config" / "level_config.json";
  ASSERT_TRUE(fs::exists(game));
  ASSERT_TRUE(fs::exists(levels));

  const auto shot = dir / "menu.png";
  const std::string play = "'" + game.string() + "' --data-dir '" + (dir / "data").string() +
                           "' --headless --fixed-dt 0.02 --frames 5 --screenshot '" + shot.string() + "'";
  auto r = RunIn(dir, play);
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(Platform::Engine::LoadPng(shot.string()).width, 540);

  TestSupport::WriteFile(levels, "not json");
  r = RunIn(dir, play);
  EXPECT_NE(r.code, 0) << r.output;
  EXPECT_NE(r.output.find(levels.string()), std::string::npos) << r.output;
}

}  // namespace
