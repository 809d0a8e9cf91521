// The browser page's entry: the game as a player runs it, with no command line and no developer
// tools, which a page has no use for and would only make larger.
#include "app/PlayMode.h"
#include "platform/log/Log.h"

int main() {
  Platform::Log::SetLevel(Platform::LogLevel::Info);
  return Tessel::PlayInDataFolder(Tessel::PlayOptions{});
}
