#include "app/PlayMode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>

#include "app/Autoplay.h"
#include "app/InputScript.h"
#include "app/ReplayDriver.h"
#include "core/Frame.h"
#include "core/Runner.h"
#include "platform/app/AppInfo.h"
#include "platform/clock/Clock.h"
#include "platform/engine/DemoScene.h"
#include "platform/engine/Engine.h"
#include "platform/fs/DataFolder.h"
#include "platform/fs/DataFolderLock.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"
#include "platform/random/RandomStreams.h"
#include "rules/DailyBoard.h"
#include "services/GameLaunch.h"
#include "services/StartupMoments.h"

namespace Tessel {

namespace Eng = Platform::Engine;

namespace {

// Both halves must be whole numbers from 16 to 8192 with nothing left over: "540x960" passes,
// while "540x", "540x960x2" and "8x960" fail. The width may already be written when the height is
// refused, so use the two only on true.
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

bool ParseSafeArea(const std::string& text, Eng::SafeArea& out) {
  int edges[4] = {};
  std::string_view rest(text);
  for (int i = 0; i < 4; ++i) {
    const auto comma = rest.find(',');
    if ((i < 3) != (comma != std::string_view::npos)) return false;
    const std::string_view part = rest.substr(0, comma);
    auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), edges[i]);
    if (ec != std::errc() || p != part.data() + part.size() || edges[i] < 0 || edges[i] > 960) return false;
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  out = {static_cast<float>(edges[0]), static_cast<float>(edges[1]), static_cast<float>(edges[2]),
         static_cast<float>(edges[3])};
  return true;
}

// Splits at the last '@': "out.png@30" gives out.png and frame 30. Without a frame number the
// frame is -1, the request for the last one. "out.png@0", "out.png@x" and "@5" are refused.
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
  // Only exceptions derived from std::exception stop here; others pass on to the caller of the
  // hook.
  try {
    f();
  } catch (const std::exception& e) {
    Platform::Log::Error("{} phase failed in frame {}: {}", phase, GameCore::Frame::FrameCount(), e.what());
  }
}

}  // namespace

std::string MomentNames() {
  std::string names;
  for (std::size_t i = 0; i < StartupMoments::kAll.size(); ++i)
    names += std::string(i == 0                                 ? ""
                         : i + 1 == StartupMoments::kAll.size() ? " or "
                                                                : ", ") +
             StartupMoments::kAll[i];
  return names;
}

int RunPlay(const PlayOptions& o, const DevTools& devTools) {
  Eng::EngineOptions eo;
  eo.headless = o.headless;
  if (!o.size.empty() && !ParseSize(o.size, eo.width, eo.height)) {
    Platform::Log::Error("--size '{}': expected WxH in pixels, such as 540x960", o.size);
    return 2;
  }
  if (!o.safeArea.empty() && !ParseSafeArea(o.safeArea, eo.safeArea)) {
    Platform::Log::Error(
        "--safe-area '{}': expected T,R,B,L in reference pixels from 0 to 960, such as 140,0,100,0",
        o.safeArea);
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
  auto tools = devTools ? devTools(
                              engine, [&engine] { GameLaunch::Restart(engine); },
                              [&streams](std::uint64_t seed) { streams.Reseed(seed); })
                        : nullptr;
  int rc = engine.Run();
  GameLaunch::Shutdown();
  if (fakeClock || today) Platform::Clock::Reset();
  return rc;
}

int PlayInDataFolder(const PlayOptions& options, const DevTools& devTools) {
  const auto& folder = Platform::DataFolder::Get();
  // Taken before anything opens a file in the folder, the log file included. Never destroyed: held
  // until the process ends, past the last saves that the writer finishes while it exits.
  static const auto* lock = new Platform::DataFolderLock(Platform::DataFolderLock::Take(folder));
  if (lock->GetState() == Platform::DataFolderLock::State::Busy) {
    Platform::Log::Error("{} ({})", Platform::DataFolderLock::kBusyMessage, folder.string());
    return 1;
  }
  Platform::Log::AttachFile(folder);
  Platform::Log::Info("Tessel {}", TESSEL_VERSION);
  if (lock->GetState() == Platform::DataFolderLock::State::Unavailable)
    Platform::Log::Warning("The data folder is not kept from a second Tessel: {}", lock->Problem());
  return RunPlay(options, devTools);
}

}  // namespace Tessel
