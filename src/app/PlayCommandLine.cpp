#include "app/PlayCommandLine.h"

namespace Tessel {

void AddPlayOptions(CLI::App& app, PlayOptions& o) {
  app.add_flag("--headless", o.headless, "No window: dummy video and audio, software rendering off screen");
  app.add_option("--size", o.size, "Window or off-screen size in pixels, WxH (default 540x960)");
  app.add_option("--fixed-dt", o.fixedDt, "Step time by this many seconds per frame, without sleeping");
  app.add_option("--frames", o.frames, "Quit after this many frames");
  app.add_option("--start-at", o.startAt,
                 "Count --frames, screenshot frames and script times from this moment: " + MomentNames());
  app.add_option(
      "--start-within", o.startWithin,
      "Fail the run when it has not reached --start-at after this many real seconds (default 120)");
  app.add_option("--screenshot", o.screenshots,
                 "Write a PNG of the last frame (FILE) or of frame N (FILE@N)");
  app.add_option("--script", o.script, "JSON file of timed input: [{\"at\": s, \"tap\": [x, y]}, ...]");
  app.add_option(
      "--seed", o.seed,
      "Seed of the random streams, for repeatable runs: the rules deal as tessel sim --seed N does");
  app.add_option("--font", o.fontPath, "Regular font file (default: DejaVu Sans)");
  app.add_option("--bold-font", o.boldFontPath, "Bold font file (default: DejaVu Sans Bold)");
  app.add_option("--scene", o.scene,
                 "Open this scene instead of the start-up's choice (MainGame, MainMenu, Demo); at once in a "
                 "development run");
  app.add_option("--autoplay", o.autoplay, "Development runs: play by itself, tapping (greedy or random)");
  app.add_option(
      "--today", o.today,
      "Development runs: take this UTC date (YYYY-MM-DD) as today, for the daily board and all else");
  app.add_option("--safe-area", o.safeArea,
                 "Reference pixels at the top, right, bottom and left edges that the interface keeps clear, "
                 "T,R,B,L (as a phone's notch and home bar would)");
}

}  // namespace Tessel
