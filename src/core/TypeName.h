#pragma once

#include <string>
#include <typeindex>

namespace GameCore {

// The unqualified class name of a type, as log lines show it: "TapOnTileAction".
std::string TypeName(std::type_index type);

}  // namespace GameCore
