/*
 * Runs the game binary with the display variables removed. A windowed run must end with code 1 and
 * a message, while a headless run or a chosen video driver must go on without it.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/Shell.h"
#include "support/TempDir.h"

namespace {

using TestSupport::TempDir;

using TestSupport::RunResult;

// Runs the game for a window with every display variable removed; `env` adds variables.
RunResult RunWithoutDisplay(const TempDir& dir, const std::string& env, const std::string& args) {
  auto out = dir / "output.txt";
  // The order counts: env removes the variables first and then applies the assignments, so
  // SDL_VIDEODRIVER=dummy in `env` survives. A run that hangs is stopped after 20 seconds with
  // code 124, which fails the checks.
  return TestSupport::RunShell("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + env +
                                   " timeout 20 '" + TestSupport::GameBinary().string() + "' --data-dir '" +
                                   dir.Path().string() + "' " + args,
                               out);
}

// The windowed test expects this whole text; the other one looks only for its opening words.
constexpr const char* kNoDisplay =
    "No display found: Tessel plays in a window. Run it on a desktop, or with --headless for a run without "
    "one.";

TEST(NoDisplayTest, AWindowedRunWithoutADisplaySaysSoAndEnds) {
  TempDir dir;
  RunResult r = RunWithoutDisplay(dir, "", "");
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find(kNoDisplay), std::string::npos) << r.output;
}

TEST(NoDisplayTest, HeadlessAndAChosenDriverStillRun) {
  TempDir dir;
  RunResult headless = RunWithoutDisplay(dir, "", "--headless --frames 3");
  EXPECT_EQ(headless.code, 0) << headless.output;
  EXPECT_EQ(headless.output.find("No display found"), std::string::npos) << headless.output;

  // "dummy" rather than "offscreen": the latter loads EGL, whose own leaks fail a sanitizer run.
  RunResult chosen = RunWithoutDisplay(dir, "SDL_VIDEODRIVER=dummy", "--frames 3");
  EXPECT_EQ(chosen.code, 0) << chosen.output;
  EXPECT_EQ(chosen.output.find("No display found"), std::string::npos) << chosen.output;
}

}  // namespace
