#include "app/AssetsCommand.h"

#include <cstdlib>
#include <vector>

#include "menus/SpinItems.h"
#include "menus/SpinWheelArt.h"
#include "platform/art/AppIcon.h"
#include "platform/art/ArtExport.h"
#include "platform/art/Png.h"
#include "platform/audio/AudioList.h"
#include "platform/audio/Wav.h"
#include "platform/audio/Waveform.h"
#include "platform/fs/AssetsFolder.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"
#include "platform/threads/ThreadPool.h"

namespace Tessel {

namespace {

std::filesystem::path ConfigFolder() { return Platform::AssetsFolder() / "config"; }

// The prize wheel is drawn when its popup is built, for the shipped prizes; here at a size for review.
int ExportWheel(const std::filesystem::path& config, const std::filesystem::path& dir) {
  constexpr int kDiameter = 900;
  const int segments = static_cast<int>(SpinItems::Load(config / SpinItems::kFile).size());
  // Each negated result is 0 or 1, so the sum is the number of files not written, 0 to 3. The hub
  // is drawn at 900 / 5 = 180.
  return !Platform::Art::SavePng(SpinWheelArt::Face(kDiameter, segments), dir / "face.png") +
         !Platform::Art::SavePng(SpinWheelArt::Rim(kDiameter, segments), dir / "rim.png") +
         !Platform::Art::SavePng(SpinWheelArt::Hub(kDiameter / 5), dir / "hub.png");
}

}  // namespace

int RunAssetsCommand(const std::filesystem::path& outDir) {
  const auto config = ConfigFolder();
  int failed = 0;
  try {
    if (!Platform::CreateFolders(outDir)) {
      Platform::Log::Error("Can not create {}", outDir.string());
      return 1;
    }
    const auto tileParams = Platform::Art::LoadTileArtParams(config / "tile_themes.json");
    const auto uiParams = Platform::Art::LoadUiArtParams(config / "ui_art.json");
    auto art = Platform::Art::GenerateArt(tileParams, uiParams);
    failed += Platform::Art::ExportImages(art, outDir);
    failed += Platform::Art::ExportAppIcons(tileParams, uiParams, outDir);
    failed += ExportWheel(config, outDir / "wheel");
    auto sounds =
        Platform::Audio::BuildAudioList(Platform::Audio::LoadAudioListParams(config / "audio_list.json"));
    std::vector<Platform::Task<int>> writes;
    for (const auto& info : sounds.audioInfos)
      for (const auto& clip : info.clips)
        writes.push_back(Platform::Async([clip, &outDir] {
          int bad = !Platform::Audio::SaveWav(*clip, outDir / "sounds" / (clip->name + ".wav"));
          bad += !Platform::Art::SavePng(Platform::Audio::WaveformImage(*clip),
                                         outDir / "sounds" / (clip->name + ".png"));
          return bad;
        }));
    for (auto& w : writes) failed += w.Get();
  } catch (const std::exception& e) {
    Platform::Log::Error("{}", e.what());
    return 1;
  }
  if (failed > 0) {
    Platform::Log::Error("{} asset files could not be written to {}", failed, outDir.string());
    return 2;
  }
  Platform::Log::Info("Assets written to {}", outDir.string());
  return 0;
}

}  // namespace Tessel
