#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

namespace Platform::Json {

// The key of the type-name entry; it is always the first key of its object.
inline constexpr std::string_view kTypeKey = "$type";

// "Full.Name, Module": the form a "$type" entry takes.
inline std::string TypeName(std::string_view fullName, std::string_view module) {
  std::string name(fullName);
  name += ", ";
  name += module;
  return name;
}

// The classes a "$type" entry may build. A name that is not registered here builds nothing, so a file
// can never choose an arbitrary type.
template <typename Base>
class TypeRegistry {
 public:
  struct Entry {
    std::type_index type;
    std::string fullName;
    std::function<std::unique_ptr<Base>()> make;
  };

  // Registering a class again keeps the first entry.
  template <typename T>
  const Entry& Register(std::string fullName) {
    if (const Entry* found = Find(std::type_index(typeid(T)))) return *found;
    _entries.push_back(Entry{typeid(T), std::move(fullName), [] { return std::make_unique<T>(); }});
    return _entries.back();
  }

  const Entry* Find(std::type_index type) const {
    for (const auto& e : _entries)
      if (e.type == type) return &e;
    return nullptr;
  }

  const Entry* FindByName(std::string_view fullName) const {
    for (const auto& e : _entries)
      if (e.fullName == fullName) return &e;
    return nullptr;
  }

 private:
  // A deque keeps entries in place, so callers may hold them.
  std::deque<Entry> _entries;
};

}  // namespace Platform::Json
