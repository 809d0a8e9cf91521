#include <fmt/format.h>

#include "console/ConsoleContext.h"
#include "console/DataFolderReset.h"
#include "core/Frame.h"
#include "platform/engine/Engine.h"
#include "platform/fs/BackgroundWriter.h"
#include "platform/fs/DataFolder.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"
#include "platform/prefs/PreferenceStore.h"

namespace Tessel::Console {

namespace {

constexpr double kMaxTimeScale = 20;

// Only a plain name: shots land in the data folder's "screenshots" folder and nowhere else.
Reply Screenshot(ConsoleContext& context, const Args& a) {
  if (!context.engine || !context.screenshot) return Reply::Error("no engine is running");
  // Without an argument the frame number makes the name: at frame 512 the file is
  // screenshot-512.png.
  std::string name = a.empty() ? fmt::format("screenshot-{}", context.engine->FrameCount()) : a[0];
  if (!IsPlainName(name))
    return Reply::Error(fmt::format("'{}' is not a plain file name (letters, digits, . _ -)", name));
  // The size test guards substr: for a shorter name, size() - 4 wraps round and substr throws. The
  // match is case-sensitive, so shot becomes shot.png and shot.PNG becomes shot.PNG.png.
  if (name.size() < 4 || name.substr(name.size() - 4) != ".png") name += ".png";
  const auto folder = Platform::DataFolder::Get() / "screenshots";
  if (!Platform::CreateFolders(folder)) return Reply::Error("can not create " + folder.string());
  context.screenshot((folder / name).string());
  return Reply::Done("screenshot of the next frame goes to " + (folder / name).string());
}

Reply Reset(ConsoleContext& context, const Args& a) {
  const auto folder = Platform::DataFolder::Get();
  if (!a.empty() && a[0] != "confirm") return Reply::Error("expected nothing or confirm");
  if (!a.empty() && context.previousLine != "reset")
    return Reply::Error("enter reset first, then reset confirm");
  if (auto refusal = ResetRefusal(folder)) return Reply::Error(*refusal);
  if (a.empty())
    return Reply::Done(fmt::format("this deletes the game's own files in {}; enter reset confirm to go on",
                                   folder.string()));
  if (!context.restart) return Reply::Error("this run can not start again from empty data");
  // Nothing may hold a file open or write an old record back once the folder is empty.
  Platform::Preferences::Reset();
  Platform::BackgroundWriter::Shared().Flush();
  Platform::Log::DetachFile();
  const ClearResult result = ClearDataFolder(folder);
  Platform::Log::AttachFile(folder);
  context.restart();
  if (!result.errors.empty())
    return Reply::Error(
        fmt::format("{} entries deleted, but: {}", result.removed, fmt::join(result.errors, "; ")));
  return Reply::Done(fmt::format("data folder emptied ({} entries); starting again", result.removed));
}

}  // namespace

void AddRunCommands(CommandRegistry& registry, ConsoleContext& context) {
  registry.Add({"help", "[COMMAND]", "list the commands, or explain one", 0, 1,
                [&context](const Args& a) {
                  const CommandRegistry& r = *context.registry;
                  if (!a.empty()) {
                    const Command* command = r.Find(a[0]);
                    if (!command) return Reply::Error(fmt::format("unknown command '{}'", a[0]));
                    return Reply::Done(r.UsageLine(*command));
                  }
                  std::string text = "commands:";
                  for (const std::string& name : r.Names()) text += "\n  " + r.UsageLine(*r.Find(name));
                  return Reply::Done(text);
                },
                [&context](std::size_t, const Args&) { return context.registry->Names(); }});

  registry.Add({"timescale", "X", "scale game time (1 is normal, 0 stops it)", 1, 1, [](const Args& a) {
                  auto x = ParseNumber(a[0], 0, kMaxTimeScale);
                  if (!x)
                    return Reply::Error(
                        fmt::format("expected a number from 0 to {}, got '{}'", kMaxTimeScale, a[0]));
                  GameCore::Frame::SetTimeScale(static_cast<float>(*x));
                  return Reply::Done(fmt::format("time scale {}", *x));
                }});

  registry.Add({"fps", "[on|off]", "show the frame-time graph of the last 240 frames", 0, 1,
                [&context](const Args& a) {
                  if (!context.showFps) return Reply::Error("no overlay in this run");
                  bool on = !context.fpsShown();
                  if (!a.empty()) {
                    if (a[0] != "on" && a[0] != "off")
                      return Reply::Error(fmt::format("expected on or off, got '{}'", a[0]));
                    on = a[0] == "on";
                  }
                  context.showFps(on);
                  return Reply::Done(on ? "frame-time graph on" : "frame-time graph off");
                },
                [](std::size_t, const Args&) {
                  return std::vector<std::string>{"on", "off"};
                }});

  registry.Add({"screenshot", "[FILE]", "save the next frame, without the console, as a PNG", 0, 1,
                [&context](const Args& a) { return Screenshot(context, a); }});

  registry.Add({"scene", "NAME", "open a scene", 1, 1,
                [&context](const Args& a) {
                  if (!context.engine) return Reply::Error("no engine is running");
                  if (!context.engine->HasScene(a[0]))
                    return Reply::Error(fmt::format("no scene '{}'; expected one of {}", a[0],
                                                    fmt::join(context.engine->SceneNames(), ", ")));
                  context.engine->LoadScene(a[0]);
                  return Reply::Done("opening " + a[0]);
                },
                [&context](std::size_t, const Args&) {
                  return context.engine ? context.engine->SceneNames() : std::vector<std::string>{};
                }});

  registry.Add({"reset", "[confirm]", "delete the game's own files in the data folder (asks first)", 0, 1,
                [&context](const Args& a) { return Reset(context, a); },
                [](std::size_t, const Args&) { return std::vector<std::string>{"confirm"}; }});
}

}  // namespace Tessel::Console
