/*
 * Takes the game from saved data to its first loaded scene. Start creates the data system, loads
 * configuration and art, registers the scenes and then opens one. A configuration error or an
 * unknown scene name makes it return false before a scene is loaded, though the data system is
 * already registered by then.
 */
#include "app/GameStart.h"

#include <memory>
#include <system_error>

#include "core/Locator.h"
#include "persistence/DataSystem.h"
#include "persistence/IDataSerializer.h"
#include "platform/fs/AssetsFolder.h"
#include "platform/fs/FileSystem.h"
#include "platform/json/ConfigError.h"
#include "platform/log/Log.h"
#include "scene/GameScenes.h"
#include "scene/MainGameController.h"

namespace Tessel::GameStart {

namespace fs = std::filesystem;

void CreateDataSystem() {
  // Saves killed before their rename leave temporaries that nothing else ever removes.
  Platform::RemoveStaleTemporaries(Platform::DataFolder::Get());
  auto system = std::make_shared<DataSystem>();
  // Serializer first, then Load, then the locator, so that what the locator hands out is already
  // loaded.
  system->SetDataSerializer(std::make_shared<JsonDataSerializer>());
  system->Load();
  GameCore::Locator<IDataSystem>::Set(system);
}

std::string FirstScene() {
  std::error_code error;
  // The error_code form does not throw; a check that fails counts as no save and leads to the main
  // menu.
  return fs::exists(Platform::DataFolder::Get() / MainGameController::kSaveFileName, error)
             ? GameScenes::kMainGame
             : GameScenes::kMainMenu;
}

bool Start(Platform::Engine::Engine& engine, const std::string& firstScene) {
  CreateDataSystem();
  GameScenes::SceneAssets assets;
  try {
    assets = GameScenes::LoadAssets(Platform::AssetsFolder() / "config", engine.ScreenSize());
  } catch (const Platform::Json::ConfigError& e) {
    Platform::Log::Error("{}", e.what());
    return false;
  }
  engine.SetTargetFrameRate(60);
  // Must come before the move below, which gives the contents of assets away.
  GameCore::Locator<LevelConfig>::Set(assets.levelConfig);
  GameScenes::Register(engine, std::move(assets));
  const std::string scene = firstScene.empty() ? FirstScene() : firstScene;
  // Scene names can be checked only after Register has run.
  if (!engine.HasScene(scene)) {
    Platform::Log::Error("--scene '{}': no scene of that name", scene);
    return false;
  }
  engine.LoadSceneNow(scene);
  return true;
}

}  // namespace Tessel::GameStart
