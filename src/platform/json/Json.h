#pragma once

// Field-by-field JSON for plain objects. A class lists its stored members once, in declaration order:
//
//   template <typename Self, typename Visitor>
//   static void VisitFields(Self& self, Visitor& v) { v("stage", self.stage); v("score", self.score); }
//
// Members left out are never written. Reading starts from the constructed object: missing keys keep
// their value, stored list elements are appended, stored map entries are laid over the existing map,
// and unknown keys are ignored. Values of the wrong type throw JsonError with the key path.

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace Platform::Json {

using Value = nlohmann::ordered_json;

class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Names of an enumeration's values, for maps keyed by it: specialise with
//   static constexpr std::array<std::pair<E, std::string_view>, N> kNames{...};
template <typename E>
struct EnumNames;

template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires {
  EnumNames<E>::kNames;
};

template <NamedEnum E>
std::optional<std::string_view> NameOf(E value) {
  for (const auto& [v, name] : EnumNames<E>::kNames)
    if (v == value) return name;
  return std::nullopt;
}

// The value of a name in a list of (value, name) pairs.
template <typename Names>
auto ValueOf(std::string_view name, const Names& names)
    -> std::optional<typename Names::value_type::first_type> {
  for (const auto& [v, n] : names)
    if (n == name) return v;
  return std::nullopt;
}

template <NamedEnum E>
std::optional<E> ValueOf(std::string_view name) {
  return ValueOf(name, EnumNames<E>::kNames);
}

// Containers may nest this deep in a parsed text, so that a hostile file cannot exhaust the stack of
// whatever walks the value afterwards.
inline constexpr int kMaxDepth = 64;

// Parses text; throws JsonError with the parser's description, also for nesting deeper than kMaxDepth.
Value Parse(std::string_view text);
// Compact text, no indentation; invalid UTF-8 in strings is replaced rather than thrown on.
std::string Dump(const Value& value);

namespace Detail {

struct Writer;
struct Reader;

template <typename T>
concept HasFields = requires(T& t, Writer& w) {
  T::VisitFields(t, w);
};

template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <typename T>
struct IsArray : std::false_type {};
template <typename T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};

template <typename T>
struct IsMap : std::false_type {};
template <typename K, typename V, typename C, typename A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};
template <typename K, typename V, typename H, typename E, typename A>
struct IsMap<std::unordered_map<K, V, H, E, A>> : std::true_type {};

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
struct IsShared : std::false_type {};
template <typename T>
struct IsShared<std::shared_ptr<T>> : std::true_type {};

[[noreturn]] void Fail(std::string_view path, std::string_view expected, const Value& found);
// Text from a file as it may appear in a message: cut short, since a hostile file may hold megabytes.
std::string Shown(std::string_view text);

template <typename K>
std::string KeyText(const K& key) {
  if constexpr (NamedEnum<K>) {
    auto name = NameOf(key);
    if (!name)
      throw JsonError("enumeration value " + std::to_string(static_cast<long long>(key)) + " has no name");
    return std::string(*name);
  } else if constexpr (std::is_integral_v<K>) {
    return std::to_string(key);
  } else {
    static_assert(std::is_convertible_v<K, std::string>, "map keys are enumerations, integers or texts");
    return std::string(key);
  }
}

template <typename K>
K KeyValue(const std::string& text, std::string_view path) {
  if constexpr (NamedEnum<K>) {
    auto value = ValueOf<K>(text);
    if (!value) throw JsonError(std::string(path) + ": unknown key \"" + Shown(text) + "\"");
    return *value;
  } else if constexpr (std::is_integral_v<K>) {
    std::size_t used = 0;
    long long parsed = 0;
    try {
      parsed = std::stoll(text, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used == 0 || used != text.size() || parsed < std::numeric_limits<K>::min() ||
        parsed > static_cast<long long>(std::numeric_limits<K>::max()))
      throw JsonError(std::string(path) + ": key \"" + Shown(text) + "\" is not an integer key");
    return static_cast<K>(parsed);
  } else {
    return K(text);
  }
}

}  // namespace Detail

template <typename T>
Value Write(const T& value);
template <typename T>
void Read(const Value& json, T& value, std::string_view path = "$");

// The object's listed fields, in order, into json (which becomes an object).
template <Detail::HasFields T>
void WriteFields(const T& object, Value& json);
// Lays the stored fields over the object; the json must be an object.
template <Detail::HasFields T>
void ReadFields(const Value& json, T& object, std::string_view path = "$");

namespace Detail {

// Bounds a field may carry for strict reading (ConfigReader) are of no concern to records.
struct Writer {
  Value* json;
  template <typename F, typename... Bounds>
  void operator()(const char* key, const F& field, const Bounds&...) {
    (*json)[key] = Write(field);
  }
};

struct Reader {
  const Value* json;
  std::string_view path;
  template <typename F, typename... Bounds>
  void operator()(const char* key, F& field, const Bounds&...) {
    auto it = json->find(key);
    if (it == json->end()) return;
    Read(*it, field, std::string(path) + "." + key);
  }
};

template <typename I>
I ReadInteger(const Value& json, std::string_view path) {
  if (json.is_number_unsigned()) {
    const auto v = json.get<std::uint64_t>();
    if (v <= static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return static_cast<I>(v);
  } else if (json.is_number_integer()) {
    const auto v = json.get<std::int64_t>();
    if constexpr (std::is_signed_v<I>) {
      if (v >= std::numeric_limits<I>::min() && v <= std::numeric_limits<I>::max()) return static_cast<I>(v);
    } else {
      if (v >= 0 && static_cast<std::uint64_t>(v) <= std::numeric_limits<I>::max()) return static_cast<I>(v);
    }
  } else {
    Fail(path, "an integer", json);
  }
  throw JsonError(std::string(path) + ": " + json.dump() + " is out of range");
}

}  // namespace Detail

template <typename T>
Value Write(const T& value) {
  using namespace Detail;
  if constexpr (std::is_same_v<T, bool>) {
    return Value(value);
  } else if constexpr (std::is_enum_v<T>) {
    return Value(static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::is_integral_v<T> || std::is_floating_point_v<T>) {
    return Value(value);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return Value(std::string(std::string_view(value)));
  } else if constexpr (IsOptional<T>::value || IsShared<T>::value) {
    return value ? Write(*value) : Value(nullptr);
  } else if constexpr (IsVector<T>::value || IsArray<T>::value) {
    Value array = Value::array();
    for (const auto& element : value) array.push_back(Write(element));
    return array;
  } else if constexpr (IsMap<T>::value) {
    Value object = Value::object();
    for (const auto& [key, element] : value) object[KeyText(key)] = Write(element);
    return object;
  } else if constexpr (HasFields<T>) {
    Value object = Value::object();
    WriteFields(value, object);
    return object;
  } else {
    static_assert(sizeof(T) == 0, "no JSON form for this type");
  }
}

template <typename T>
void Read(const Value& json, T& value, std::string_view path) {
  using namespace Detail;
  if constexpr (std::is_same_v<T, bool>) {
    if (!json.is_boolean()) Fail(path, "true or false", json);
    value = json.get<bool>();
  } else if constexpr (NamedEnum<T>) {
    using U = std::underlying_type_t<T>;
    const auto raw = static_cast<T>(ReadInteger<U>(json, path));
    // Only named values: a stored number outside the enumeration would break every switch over it.
    if (!NameOf(raw)) throw JsonError(std::string(path) + ": " + json.dump() + " is not a known value");
    value = raw;
  } else if constexpr (std::is_enum_v<T>) {
    value = static_cast<T>(ReadInteger<std::underlying_type_t<T>>(json, path));
  } else if constexpr (std::is_integral_v<T>) {
    value = ReadInteger<T>(json, path);
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!json.is_number()) Fail(path, "a number", json);
    value = json.get<T>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    // A null text reads as empty: these fields have no separate "none".
    if (json.is_null()) {
      value.clear();
      return;
    }
    if (!json.is_string()) Fail(path, "a text", json);
    value = json.get<std::string>();
  } else if constexpr (IsOptional<T>::value) {
    if (json.is_null()) {
      value.reset();
      return;
    }
    typename T::value_type inner{};
    Read(json, inner, path);
    value = std::move(inner);
  } else if constexpr (IsShared<T>::value) {
    if (json.is_null()) {
      value.reset();
      return;
    }
    auto inner = std::make_shared<typename T::element_type>();
    Read(json, *inner, path);
    value = std::move(inner);
  } else if constexpr (IsVector<T>::value) {
    if (json.is_null()) return;
    if (!json.is_array()) Fail(path, "a list", json);
    std::size_t index = value.size();
    for (const auto& element : json) {
      typename T::value_type item{};
      Read(element, item, std::string(path) + "[" + std::to_string(index++) + "]");
      value.push_back(std::move(item));
    }
  } else if constexpr (IsArray<T>::value) {
    if (!json.is_array() || json.size() != value.size())
      Fail(path, "a list of " + std::to_string(value.size()) + " elements", json);
    for (std::size_t i = 0; i < value.size(); ++i)
      Read(json[i], value[i], std::string(path) + "[" + std::to_string(i) + "]");
  } else if constexpr (IsMap<T>::value) {
    if (json.is_null()) return;
    if (!json.is_object()) Fail(path, "an object", json);
    for (const auto& [keyText, element] : json.items()) {
      const std::string elementPath = std::string(path) + "." + Shown(keyText);
      auto key = KeyValue<typename T::key_type>(keyText, path);
      typename T::mapped_type item{};
      Read(element, item, elementPath);
      value[std::move(key)] = std::move(item);
    }
  } else if constexpr (HasFields<T>) {
    ReadFields(json, value, path);
  } else {
    static_assert(sizeof(T) == 0, "no JSON form for this type");
  }
}

template <Detail::HasFields T>
void WriteFields(const T& object, Value& json) {
  if (!json.is_object()) json = Value::object();
  Detail::Writer writer{&json};
  T::VisitFields(object, writer);
}

template <Detail::HasFields T>
void ReadFields(const Value& json, T& object, std::string_view path) {
  if (!json.is_object()) Detail::Fail(path, "an object", json);
  Detail::Reader reader{&json, path};
  T::VisitFields(object, reader);
}

// Text to a value; throws JsonError.
template <typename T>
void ReadText(std::string_view text, T& value) {
  Read(Parse(text), value);
}

}  // namespace Platform::Json
