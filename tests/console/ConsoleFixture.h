#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "console/DevConsole.h"
#include "console/LogRing.h"
#include "platform/app/AppInfo.h"
#include "platform/remote/RemoteConfigService.h"
#include "scene/SceneFixture.h"

namespace ConsoleTest {

using Json = nlohmann::json;
using namespace Tessel;

// The game's scenes on a headless engine, with the console installed as a development run has it.
class ConsoleFixture : public SceneTest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    // --dev: an optimised build has the console only in a development run.
    Platform::AppInfo::SetDevelopmentEnvironment(true);
    Console::LogRing::AttachToLog();
    GameCore::Locator<LevelConfig>::Set(SceneTest::Assets().levelConfig);
    console = Console::DevConsole::Install(*engine, [this] {
      ++restarts;
      system = std::make_shared<DataSystem>(dir.Path());
      system->SetDataSerializer(std::make_shared<JsonDataSerializer>());
      system->Load();
      InstallPlayerData(system);
    });
    ASSERT_TRUE(console);
  }

  void TearDown() override {
    console.reset();
    Platform::AppInfo::SetDevelopmentEnvironment(false);
    Platform::RemoteOverrides::Clear();
    SceneFixture::TearDown();
  }

  // Types the line into the open console and presses Enter, as a player's keyboard would.
  void Type(const std::string& line) {
    engine->InjectText(line);
    engine->InjectKey("Return");
    engine->Step(kDt);
  }
  void Toggle() {
    engine->InjectKey("`");
    engine->Step(kDt);
  }

  Json SavedRecord() const {
    for (const Json& record : Json::parse(TestSupport::ReadFile(dir / "SharedData/Common")))
      if (record.value("$type", "").starts_with("Tessel.UserData")) return record;
    return {};
  }
  Json SavedMatch() const { return Json::parse(TestSupport::ReadFile(dir / SaveGameFormat::kFileName)); }

  std::unique_ptr<Console::DevConsole> console;
  int restarts = 0;
};

}  // namespace ConsoleTest
