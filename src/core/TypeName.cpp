/*
 * Demangles a type's runtime name and cuts off its leading scopes for log lines.
 */
#include "core/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace GameCore {

std::string TypeName(std::type_index type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  // If demangling fails, the raw runtime name is used.
  std::string name = (status == 0 && demangled) ? demangled.get() : type.name();

  // Drop the namespaces and enclosing classes, but keep those inside template arguments.
  std::size_t start = 0;
  // Only a :: at depth 0 moves start: A::Box<B::C> gives Box<B::C>.
  int depth = 0;
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    char c = name[i];
    if (c == '<') {
      ++depth;
    } else if (c == '>') {
      --depth;
    } else if (depth == 0 && c == ':' && name[i + 1] == ':') {
      start = i + 2;
      ++i;
    }
  }
  return name.substr(start);
}

}  // namespace GameCore
