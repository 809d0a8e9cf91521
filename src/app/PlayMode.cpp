#include "app/PlayMode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>

#include "app/Autoplay.h"
#include "app/InputScript.h"
#include "app/ReplayDriver.h"
#include "console/DevConsole.h"
#include "core/Frame.h"
#include "core/Runner.h"
#include "platform/app/AppInfo.h"
#include "platform/clock/Clock.h"
#include "platform/engine/DemoScene.h"
#include "platform/engine/Engine.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"
#include "platform/random/RandomStreams.h"
#include "rules/DailyBoard.h"
#include "services/GameLaunch.h"
#include "services/StartupMoments.h"

namespace Tessel {

namespace Eng = Platform::Engine;

namespace {

// "consent, update, first-scene or startup-done".
std::string MomentNames() {
  std::string names;
  for (std::size_t i = 0; i < StartupMoments::kAll.size(); ++i)
    names += std::string(i == 0                                 ? ""
                         : i + 1 == StartupMoments::kAll.size() ? " or "
                                                                : ", ") +
             StartupMoments::kAll[i];
  return names;
}

}  // namespace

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
}

namespace {

bool ParseSize(const std::string& text, int& w, int& h) {
  auto x = text.find('x');
  if (x == std::string::npos) return false;
  auto num = [](std::string_view s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && out >= 16 && out <= 8192;
  };
  std::string_view sv(text);
  return num(sv.substr(0, x), w) && num(sv.substr(x + 1), h);
}

bool ParseShot(const std::string& text, Eng::ScreenshotRequest& out) {
  auto at = text.rfind('@');
  out.path = text;
  out.frame = -1;
  // An '@' inside a folder name is part of the path.
  if (at == std::string::npos || text.find('/', at) != std::string::npos) return !text.empty();
  std::string_view n(text.c_str() + at + 1);
  std::int64_t frame = 0;
  auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), frame);
  if (ec != std::errc() || p != n.data() + n.size() || frame < 1) return false;
  out.path = text.substr(0, at);
  out.frame = frame;
  return !out.path.empty();
}

// Runs one phase hook; a failure is logged so that the frame (and the run) goes on.
template <typename F>
void Guarded(const char* phase, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Platform::Log::Error("{} phase failed in frame {}: {}", phase, GameCore::Frame::FrameCount(), e.what());
  }
}

}  // namespace

int RunPlay(const PlayOptions& o) {
  Eng::EngineOptions eo;
  eo.headless = o.headless;
  if (!o.size.empty() && !ParseSize(o.size, eo.width, eo.height)) {
    Platform::Log::Error("--size '{}': expected WxH in pixels, such as 540x960", o.size);
    return 2;
  }
  if (o.fixedDt && (!std::isfinite(*o.fixedDt) || *o.fixedDt <= 0 || *o.fixedDt > 1)) {
    Platform::Log::Error("--fixed-dt {}: expected seconds per frame above 0 and at most 1", *o.fixedDt);
    return 2;
  }
  if (o.frames && *o.frames < 1) {
    Platform::Log::Error("--frames {}: expected 1 or more", *o.frames);
    return 2;
  }
  if (!o.startAt.empty() && std::find(StartupMoments::kAll.begin(), StartupMoments::kAll.end(), o.startAt) ==
                                StartupMoments::kAll.end()) {
    Platform::Log::Error("--start-at '{}': expected {}", o.startAt, MomentNames());
    return 2;
  }
  if (!std::isfinite(o.startWithin) || o.startWithin <= 0) {
    Platform::Log::Error("--start-within {}: expected seconds above 0", o.startWithin);
    return 2;
  }
  eo.fixedDt = o.fixedDt;
  eo.frames = o.frames;
  eo.startAt = o.startAt;
  eo.startWithin = o.startWithin;
  for (const auto& s : o.screenshots) {
    Eng::ScreenshotRequest r;
    if (!ParseShot(s, r)) {
      Platform::Log::Error("--screenshot '{}': expected FILE or FILE@N with N a frame number from 1", s);
      return 2;
    }
    eo.screenshots.push_back(r);
  }
  if (!o.script.empty()) {
    // Only a regular file: a device or a pipe could feed endless input or none at all.
    const auto read = Platform::ReadFileWithin(o.script, Platform::kDefaultReadLimit);
    if (!read.bytes) {
      Platform::Log::Error(
          "--script {}: can not read the file: expected a regular file of at most {} bytes ({})", o.script,
          Platform::kDefaultReadLimit, read.description);
      return 2;
    }
    const auto& text = read.bytes;
    std::string error;
    auto script = ParseScript(*text, error);
    if (!script) {
      Platform::Log::Error("--script {}: {}", o.script, error);
      return 2;
    }
    eo.script = std::move(*script);
  }
  std::optional<Autoplay::Style> autoplayStyle;
  if (!o.autoplay.empty()) {
    autoplayStyle = Autoplay::StyleNamed(o.autoplay);
    if (!autoplayStyle) {
      Platform::Log::Error("--autoplay '{}': expected greedy or random", o.autoplay);
      return 2;
    }
    if (!Platform::AppInfo::IsDevelopmentBuild()) {
      Platform::Log::Error("--autoplay: only in a development run (a debug build, or --dev)");
      return 2;
    }
  }
  std::optional<std::int64_t> today;
  if (!o.today.empty()) {
    today = DailyBoard::ParseDate(o.today);
    if (!today) {
      Platform::Log::Error("--today '{}': expected a date YYYY-MM-DD from 1970-01-02 on, such as 2027-01-05",
                           o.today);
      return 2;
    }
    if (!Platform::AppInfo::IsDevelopmentBuild()) {
      Platform::Log::Error("--today: only in a development run (a debug build, or --dev)");
      return 2;
    }
  }
  if (!o.fontPath.empty()) eo.fontPath = o.fontPath;
  if (!o.boldFontPath.empty()) eo.boldFontPath = o.boldFontPath;
  Platform::RandomStreams streams(o.seed.value_or(Platform::RandomStreams::FreshSeed()));
  std::optional<Autoplay> autoplay;
  if (autoplayStyle) autoplay.emplace(*autoplayStyle, streams.bot);
  std::optional<ReplayDriver> replay;
  if (o.replay) {
    if (autoplay) {
      Platform::Log::Error("--autoplay: not with a replay, which plays the match by itself");
      return 2;
    }
    replay.emplace(o.replay, streams.rules);
  }

  // A fixed step runs on a fake clock too, so that a run is the same every time.
  std::shared_ptr<Platform::FakeClock> fakeClock;
  if (o.fixedDt) {
    fakeClock = std::make_shared<Platform::FakeClock>(Platform::UtcTime{std::chrono::seconds(1767225600)});
    Platform::Clock::Set(fakeClock);
  }

  if (today) {
    std::shared_ptr<const Platform::IClock> base = fakeClock;
    if (!base) base = std::make_shared<Platform::SystemClock>();
    Platform::Clock::Set(
        std::make_shared<Platform::DayShiftedClock>(base, Platform::DayShiftedClock::ShiftTo(*base, *today)));
  }

  Eng::Engine engine(eo);
  if (!engine.Init()) return 1;
  engine.hooks.begin = [fakeClock](float dt) {
    if (fakeClock) fakeClock->Advance(dt);
    Guarded("Begin", [dt] { GameCore::Frame::Begin(dt); });
  };
  engine.hooks.update = [&engine, &autoplay, &replay] {
    Guarded("Update", [] { GameCore::Frame::Run(GameCore::FramePhase::Update); });
    if (autoplay) autoplay->Step(engine);
    if (replay) replay->Step(engine);
  };
  engine.hooks.lateUpdate = [] {
    Guarded("LateUpdate", [] { GameCore::Frame::Run(GameCore::FramePhase::LateUpdate); });
  };
  engine.hooks.endOfFrame = [] {
    Guarded("EndOfFrame", [] { GameCore::Frame::Run(GameCore::FramePhase::EndOfFrame); });
  };
  engine.hooks.pause = [](bool paused) {
    Guarded("Pause", [paused] { GameCore::Frame::SetPaused(paused); });
  };
  engine.hooks.timeScale = [] { return GameCore::Frame::TimeScale(); };
  GameCore::Runner::InitRunner();

  Eng::Demo::Register(engine, streams.presentation);
  if (!GameLaunch::Start(engine, streams, o.scene)) {
    GameLaunch::Shutdown();
    return 1;
  }
  auto console = Console::DevConsole::Install(
      engine, [&engine] { GameLaunch::Restart(engine); },
      [&streams](std::uint64_t seed) { streams.Reseed(seed); });
  int rc = engine.Run();
  GameLaunch::Shutdown();
  if (fakeClock || today) Platform::Clock::Reset();
  return rc;
}

}  // namespace Tessel
