#ifdef __EMSCRIPTEN__
#include "platform/web/WebStorage.h"

#include <emscripten.h>

namespace Platform::Web {

// The page's script (web/pre.js) owns the mount and the copying.
void SyncDataFolder() {
  EM_ASM({
    if (Module.tesselSyncData) Module.tesselSyncData();
  });
}

}  // namespace Platform::Web
#endif
