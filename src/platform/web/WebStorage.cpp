#ifdef __EMSCRIPTEN__
#include "platform/web/WebStorage.h"

#include <emscripten.h>

#include <string>

namespace Platform::Web {

// The page's script (web/pre.js) owns the mount and the storage's transactions.
void StoreFiles(const std::vector<std::filesystem::path>& paths) {
  std::string list;
  for (const auto& path : paths) list += path.lexically_normal().string() + '\n';
  EM_ASM(
      {
        if (Module.tesselStoreFiles) Module.tesselStoreFiles(UTF8ToString($0));
      },
      list.c_str());
}

}  // namespace Platform::Web
#endif
