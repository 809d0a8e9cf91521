#include "compose/GameScenes.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "core/Locator.h"
#include "menus/MainMenuScene.h"
#include "persistence/IDataSystem.h"
#include "persistence/UserData.h"
#include "platform/art/ArtCache.h"
#include "platform/art/UiArt.h"
#include "platform/engine/Components.h"
#include "platform/engine/LabelCache.h"
#include "platform/log/Log.h"
#include "platform/threads/ParallelFor.h"
#include "scene/Backdrop.h"
#include "scene/BoardLayout.h"
#include "scene/CameraAutoSize.h"
#include "scene/ComboArt.h"
#include "scene/IdleHint.h"
#include "scene/MainGameController.h"
#include "scene/PowerupHandlers.h"
#include "scene/RewardEventHandlers.h"
#include "scene/SceneKeeper.h"
#include "scene/SceneNames.h"
#include "scene/StageHandlers.h"
#include "scene/TouchSignalDispatcher.h"
#include "scene/VisualHelper.h"
#include "ui/HudShapes.h"
#include "ui/RewardPopupsLayout.h"
#include "ui/SettingsLayout.h"
#include "ui/ShopIAPPopupUI.h"
#include "ui/UIController.h"

namespace Tessel::GameScenes {

namespace Eng = Platform::Engine;

namespace {

// The player record's theme; none (the first theme) before there is a record.
std::string ChosenTileTheme() {
  if (auto system = GameCore::Locator<IDataSystem>::Instance())
    if (auto* user = system->Get<UserData>(); user && user->currentTileThemeId)
      return *user->currentTileThemeId;
  return {};
}

// The theme with the chosen id, else the first.
const Platform::Art::TileThemeParams& ShownTheme(const Platform::Art::TileArtParams& params,
                                                 const std::string& chosen) {
  for (const auto& theme : params.themes)
    if (theme.id == chosen) return theme;
  return params.themes.front();
}

// The art from the cache's images: the interface art, the shown theme and the combo captions; false
// when one of them is missing.
bool FillFromCache(SceneAssets& assets, const std::vector<Platform::Art::ArtImage>& images,
                   const Platform::Art::TileArtParams& tileParams, float tileScale,
                   const Platform::Art::TileThemeParams& theme) {
  namespace Art = Platform::Art;
  std::unordered_map<std::string_view, const Art::ArtImage*> byName;
  Art::UiArt ui;
  for (const auto& image : images) {
    byName.emplace(image.name, &image);
    if (image.name.starts_with("ui/")) ui.images.push_back(image);
  }
  std::string missing;
  auto find = [&](std::string_view name) -> const Art::ArtImage* {
    const auto it = byName.find(name);
    if (it != byName.end()) return it->second;
    if (missing.empty()) missing = name;
    return nullptr;
  };
  for (auto name : Art::UiImageNames()) find("ui/" + std::string(name));
  auto shown = Art::ThemeFromImages(theme, find);
  auto combos = ComboArt::DefaultTable([&](int stars) {
    const auto* caption = find(ComboArt::CaptionName(stars));
    return caption ? *caption : Art::ArtImage{};
  });
  if (!missing.empty()) {
    Platform::Log::Info("Art cache: no image {}; the art is drawn", missing);
    return false;
  }
  assets.ui = std::make_shared<const Art::UiArt>(std::move(ui));
  std::vector<Art::TileThemeConfig> drawn;
  drawn.push_back(std::move(*shown));
  assets.tiles = std::make_shared<const Art::TileRendererConfig>(
      Art::GenerateTiles(tileParams, tileScale, std::move(drawn)));
  assets.comboTextConfigs = std::move(combos);
  return true;
}

// Everything a cache file may hold for this art: what LoadAssets draws and stores, at its sizes, and the
// pictures the scenes keep.
Platform::Art::ArtCache::Expected ExpectedArt(const Platform::Art::TileArtParams& tileParams,
                                              const Platform::Art::UiArtParams& uiParams, float tileScale,
                                              const Platform::Art::TileThemeParams& theme) {
  namespace Art = Platform::Art;
  Art::ArtCache::Expected expected;
  for (auto& [name, size] : Art::UiImageSizes(uiParams)) expected.drawn.emplace(std::move(name), size);
  const int tile = Art::TileImagePixels(tileParams, tileScale);
  for (auto& name : Art::ThemeImageNames(theme))
    expected.drawn.emplace(std::move(name), Art::ImageSize{tile, tile});
  (void)ComboArt::DefaultTable([&](int stars) {
    expected.drawn.emplace(ComboArt::CaptionName(stars), ComboArt::CaptionSize(stars));
    return Art::ArtImage{};
  });
  expected.kept.emplace(Art::ArtKind::Shape, HudShapes::Fits);
  expected.kept.emplace(Art::ArtKind::LabelPiece, Eng::LabelCache::Fits);
  return expected;
}

// Every picture the scenes kept so far that a file can hold; longer names are left out, with a line.
std::vector<Platform::Art::ArtImage> KeptPictures() {
  namespace Art = Platform::Art;
  std::vector<Art::ArtImage> kept = HudShapes::Kept();
  const auto labels = Eng::LabelCache::Kept();
  kept.insert(kept.end(), labels.begin(), labels.end());
  if (const auto long_ = std::erase_if(
          kept, [](const Art::ArtImage& s) { return s.name.size() > Art::ArtCache::kMaxNameBytes; }))
    Platform::Log::Info("Art cache: {} pictures of names over {} bytes are not kept", long_,
                        Art::ArtCache::kMaxNameBytes);
  return kept;
}

// The most bytes of label pictures an art cache holds: several times the labels of both scenes at
// 1080 x 1920, enough for those of a 4K screen.
constexpr std::uint64_t kMaxLabelBytes = 16ull << 20;

// What tells one kept picture from another: its kind, name and numbers (by their bits).
std::string Identity(const Platform::Art::ArtImage& image) {
  std::string id{static_cast<char>(image.kind), static_cast<char>(image.numbers.size())};
  id.append(reinterpret_cast<const char*>(image.numbers.data()), image.numbers.size() * sizeof(float));
  return id.append(image.name);
}

// Writes `images` and the pictures kept so far to the art cache, unless the file (`written` with
// `images`) already holds all of those pictures. The file keeps every picture it held (those of the
// scene another launch showed first too), so later calls and launches only add to it, and one that
// shows nothing new writes nothing. Any thread may call it, one call at a time.
std::function<void()> ArtStore(std::filesystem::path file, std::string key,
                               std::vector<Platform::Art::ArtImage> images, bool written) {
  namespace Art = Platform::Art;
  struct State {
    std::mutex mutex;
    std::filesystem::path file;
    std::string key;
    std::vector<Art::ArtImage> pictures;
    std::set<std::string> kept;  // identities of the kept pictures among them
    bool written = false;        // the file holds exactly `pictures`
  };
  auto state = std::make_shared<State>();
  state->file = std::move(file);
  state->key = std::move(key);
  state->written = written;
  for (const auto& image : images)
    if (image.kind != Art::ArtKind::Drawn) state->kept.insert(Identity(image));
  state->pictures = std::move(images);
  return [state] {
    std::lock_guard lock(state->mutex);
    auto kept = KeptPictures();
    bool added = false;
    for (const auto& image : kept)
      if (state->kept.insert(Identity(image)).second) {
        state->pictures.push_back(image);
        added = true;
      }
    if (state->written && !added) return;
    // Labels of changing numbers (coins, scores) would pile up launch after launch: past a bound the
    // file keeps only the labels of this launch.
    auto label = [](const Art::ArtImage& image) { return image.kind == Art::ArtKind::LabelPiece; };
    std::uint64_t labelBytes = 0;
    for (const auto& image : state->pictures)
      if (label(image)) labelBytes += image.pixels->rgba.size();
    if (labelBytes > kMaxLabelBytes) {
      std::erase_if(state->pictures, label);
      std::erase_if(state->kept, [](const std::string& id) {
        return id.front() == static_cast<char>(Art::ArtKind::LabelPiece);
      });
      for (const auto& image : kept)
        if (label(image) && state->kept.insert(Identity(image)).second) state->pictures.push_back(image);
    }
    state->written = Art::ArtCache::Store(state->file, state->key, state->pictures);
  };
}

// The configuration that is not art.
SceneAssets WithConfigs(SceneAssets assets, const std::filesystem::path& configFolder) {
  assets.popups = InGamePopups::Load(configFolder);
  assets.spinItems = SpinItems::Load(configFolder / SpinItems::kFile);
  return assets;
}

// The streams the scenes draw from.
struct SceneStreams {
  std::shared_ptr<Platform::IRandom> rules, presentation, spin, gift;
};

void BuildMainGame(Eng::Engine& engine, Eng::Scene& scene, const SceneAssets& assets,
                   const SceneStreams& streams) {
  Eng::Node* cameraNode = engine.CreateNode("Main Camera");
  auto* sizer = cameraNode->AddComponent<GameCore::CameraAutoSize>(&engine.MainCamera());
  Eng::Node* background = AddBackdrop(engine, assets.ui.get());

  Eng::Node* helperNode = engine.CreateNode("VisualHelper");
  auto* helper = helperNode->AddComponent<VisualHelper>();
  helper->cameraAutoSize = sizer;
  BoardLayout::Configure(*helper);

  // The engine reports the mouse as the first touch whenever no finger is down, so the touch
  // variant serves the desktop as well as the phone.
  engine.CreateNode("TouchSignalDispatcher")->AddComponent<GameCore::TouchSignalDispatcher>();

  HudArt hudArt;
  hudArt.ui = assets.ui.get();
  hudArt.tiles = assets.tiles.get();
  UIController* ui = BuildHud(scene, hudArt);
  if (ui) {
    InGamePopups::Build(scene, *ui, hudArt, assets.popups);
    SettingsLayout::AttachToDisplay(scene, *ui, hudArt);
    RewardPopupsLayout::BuildForGame(scene, *ui, hudArt, assets.levelConfig, streams.gift);
    ui->shopIAPPopupUIPrefab = ShopIAPPopupUI::Template(scene, hudArt);
  }

  auto shared = std::make_shared<MainGameSharedData>(streams.presentation);
  shared->comboTextConfigs = assets.comboTextConfigs;
  shared->visualHelper = helper;
  shared->uiController = ui;
  shared->levelConfig = assets.levelConfig;
  shared->tileRendererConfig = assets.tiles;
  shared->rocketPrefab = PowerupPresentation::RocketTemplate(assets.ui.get(), streams.presentation);
  shared->bombPrefab = PowerupPresentation::BombTemplate(assets.ui.get(), streams.presentation);
  const float tileDensity = assets.tilePixelsPerUnit;
  shared->tileRendererPrefab = [tileDensity](Eng::Node* parent, const std::string& name) {
    return TileRenderer::Create(parent, name, tileDensity);
  };
  Eng::Scene* scenePtr = &scene;
  shared->textScoreSmallPrefab = [scenePtr](Platform::Vector3 p) {
    return TextScoreUI::Create(*scenePtr, TextScoreUI::Style::Small, p);
  };
  shared->textScoreLargePrefab = [scenePtr](Platform::Vector3 p) {
    return TextScoreUI::Create(*scenePtr, TextScoreUI::Style::Large, p);
  };

  // The skip hint follows the queue; the label may go before the queue's last sequence does.
  if (ui && ui->tapToSkip)
    shared->animController->SetOnSkippableChanged([label = ui->tapToSkip->weak_from_this()](bool skippable) {
      if (auto node = label.lock(); node && !node->IsDestroyed()) node->SetActive(skippable);
    });

  Eng::Node* controllerNode = engine.CreateNode(kControllerNode);
  auto* controller = controllerNode->AddComponent<MainGameController>(shared, streams.rules);
  engine.CreateNode("IdleHint")->AddComponent<IdleHint>(shared);
  if (ui) {
    auto bind = [ui, controller](PowerupType type, void (MainGameController::*pressed)()) {
      if (PowerupCellUI* cell = ui->GetPowerupCellUI(type))
        if (Eng::Button* button = cell->GetButton())
          button->onClick.AddListener([controller, pressed] { (controller->*pressed)(); });
    };
    bind(PowerupType::ChangeColor, &MainGameController::OnPowerupChangeColorPressed);
    bind(PowerupType::Shuffle, &MainGameController::OnPowerupShuffleBoardPressed);
    bind(PowerupType::Rocket, &MainGameController::OnPowerupRocketPressed);
    bind(PowerupType::Bomb, &MainGameController::OnPowerupBombPressed);
  }

  auto* keeper = engine.CreateNode("SceneKeeper")->AddComponent<SceneKeeper>();
  keeper->cameraAutoSize = sizer;
  keeper->background = background->GetComponent<GameCore::SpriteBackgroundEnvelop>();
  keeper->sharedData = shared;
  if (ui) keeper->closeTopPopup = [ui] { return ui->CloseTopPopup(); };
  keeper->cancel = [controller] { return controller->CancelOnBack(); };
  // The match is saved after every turn: leaving it loses nothing.
  Eng::Engine* e = &engine;
  keeper->leave = [e] { e->LoadScene(kMainMenu); };
}

void BuildMainMenu(Eng::Engine& engine, Eng::Scene& scene, const SceneAssets& assets,
                   const SceneStreams& streams) {
  auto* sizer =
      engine.CreateNode("Main Camera")->AddComponent<GameCore::CameraAutoSize>(&engine.MainCamera());
  Eng::Node* background = AddBackdrop(engine, assets.ui.get());
  HudArt art;
  art.ui = assets.ui.get();
  art.tiles = assets.tiles.get();
  Eng::Engine* e = &engine;
  MainMenuController* menu = MainMenuScene::Build(
      scene, art, assets.levelConfig, [e](const std::string& name) { e->LoadScene(name); }, assets.spinItems,
      streams.spin);

  auto* keeper = engine.CreateNode("SceneKeeper")->AddComponent<SceneKeeper>();
  keeper->background = background->GetComponent<GameCore::SpriteBackgroundEnvelop>();
  keeper->cameraAutoSize = sizer;
  if (menu) {
    keeper->closeTopPopup = [menu] { return menu->CloseTopPopup(); };
    keeper->leave = [menu, e] { menu->AskToQuit([e] { e->Quit(); }); };
  }
}

}  // namespace

SceneAssets LoadAssets(const std::filesystem::path& configFolder, Platform::Vector2 screenSize,
                       const std::filesystem::path& artCache) {
  namespace Art = Platform::Art;
  SceneAssets assets;
  assets.levelConfig = std::make_shared<LevelConfig>(LevelConfig::Load(configFolder / "level_config.json"));
  const auto tileFile = configFolder / "tile_themes.json", uiFile = configFolder / "ui_art.json";
  const std::string tileText = Art::ReadArtConfig(tileFile), uiText = Art::ReadArtConfig(uiFile);
  const auto tileParams = Art::ParseTileArtParams(tileText, tileFile.filename().string());
  const auto uiParams = Art::ParseUiArtParams(uiText, uiFile.filename().string());
  const bool screen = screenSize.x > 0 && screenSize.y > 0;
  const int screenW = static_cast<int>(screenSize.x), screenH = static_cast<int>(screenSize.y);
  float tileScale = 1;
  if (screen && tileParams.tilePixels > 0) {
    GameCore::CameraAutoSize sizer(nullptr);
    sizer.Fit(screenSize.x / screenSize.y);
    VisualHelper helper;
    helper.cameraAutoSize = &sizer;
    BoardLayout::Configure(helper);
    helper.Calculate();
    const float screenPixelsPerUnit = screenSize.y / sizer.Height();
    const float shown = helper.TileSize().x * screenPixelsPerUnit;
    // Even, so that a tile centred anywhere covers exactly that many whole pixels.
    const float pixels = std::max(8.f, 2 * std::round(shown / 2));
    tileScale = pixels / static_cast<float>(tileParams.tilePixels);
    assets.tilePixelsPerUnit = helper.TileScale() * screenPixelsPerUnit;
  }
  // The theme the player has chosen is drawn now, beside the interface art; the others only when shown.
  const Art::TileThemeParams& theme = ShownTheme(tileParams, ChosenTileTheme());

  const bool cached = !artCache.empty() && Art::ArtCache::Enabled();
  std::string key;
  if (cached) {
    key = fmt::format("tessel drawing {}, fonts {}, screen {}x{}, tiles {:a}, theme {}, {} {}, {} {}",
                      Art::ArtCache::DrawingInputs(), Eng::LabelCache::FontStamp(), screen ? screenW : 0,
                      screen ? screenH : 0, tileScale, theme.id, tileFile.filename().string(),
                      Art::ArtCache::Digest(tileText), uiFile.filename().string(),
                      Art::ArtCache::Digest(uiText));
    const auto expected = ExpectedArt(tileParams, uiParams, tileScale, theme);
    if (auto images = Art::ArtCache::Load(artCache, key, expected)) {
      if (FillFromCache(assets, *images, tileParams, tileScale, theme)) {
        // The shapes and labels the scenes are built with come from here too; any others are drawn
        // and added.
        HudShapes::Seed(*images);
        Eng::LabelCache::Seed(*images);
        assets.storeArt = ArtStore(artCache, key, std::move(*images), true);
        return WithConfigs(std::move(assets), configFolder);
      }
    }
  }

  auto uiJob = Platform::Async([&] { return Art::GenerateUi(uiParams, 1, tileParams.supersample); });
  auto comboJob = Platform::Async([] { return ComboArt::DefaultTable(); });
  assets.tiles = std::make_shared<const Art::TileRendererConfig>(Art::GenerateTiles(tileParams, tileScale));
  (void)assets.tiles->CurrentConfig(theme.id);
  assets.ui = std::make_shared<const Art::UiArt>(uiJob.Get());
  assets.comboTextConfigs = comboJob.Get();
  if (cached) {
    std::vector<Art::ArtImage> images = assets.ui->images;
    const auto themeImages = Art::ThemeImages(assets.tiles->CurrentConfig(theme.id));
    images.insert(images.end(), themeImages.begin(), themeImages.end());
    for (const auto& combo : assets.comboTextConfigs)
      images.insert(images.end(), combo.sprites.begin(), combo.sprites.end());
    assets.storeArt = ArtStore(artCache, key, std::move(images), false);
  }
  return WithConfigs(std::move(assets), configFolder);
}

void Register(Eng::Engine& engine, SceneAssets assets, const Platform::RandomStreams& streams,
              Eng::Engine::SceneBuilder first) {
  RegisterStageHandlers();
  RegisterPowerupHandlers();
  RegisterRewardHandlers();
  auto shared = std::make_shared<const SceneAssets>(std::move(assets));
  const SceneStreams drawn{streams.rules, streams.presentation, streams.spin, streams.gift};
  engine.RegisterScene(kMainGame, [shared, drawn, first](Eng::Engine& e, Eng::Scene& s) {
    if (first) first(e, s);
    BuildMainGame(e, s, *shared, drawn);
  });
  engine.RegisterScene(kMainMenu, [shared, drawn, first](Eng::Engine& e, Eng::Scene& s) {
    if (first) first(e, s);
    BuildMainMenu(e, s, *shared, drawn);
  });
}

}  // namespace Tessel::GameScenes
