#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace Tessel {

// One cache entry.
class CacheData {
 public:
  CacheData(std::shared_ptr<void> data, std::type_index type, std::int64_t expireTime,
            std::optional<std::string> category)
      : _data(std::move(data)), _type(type), _expireTime(expireTime), _category(std::move(category)) {}

  const std::shared_ptr<void>& data() const { return _data; }
  std::type_index type() const { return _type; }
  // Seconds since the cache's epoch after which the entry is dropped.
  std::int64_t expireTime() const { return _expireTime; }
  const std::optional<std::string>& category() const { return _category; }

 private:
  std::shared_ptr<void> _data;
  std::type_index _type;
  std::int64_t _expireTime;
  std::optional<std::string> _category;
};

// A process-wide store of objects under text keys, each with an expiry and an optional category; hands
// objects from one scene to the next. Main thread only.
class MemCache {
 public:
  // The lifespan used when none is given (about 68 years), in seconds.
  static constexpr std::int64_t kInfinity = 2147483647;

  template <typename T>
  static void Set(const std::string& key, std::shared_ptr<T> data, std::int64_t lifespan) {
    Set(key, std::move(data), lifespan, std::nullopt);
  }
  template <typename T>
  static void Set(const std::string& key, std::shared_ptr<T> data, std::optional<std::string> category) {
    Set(key, std::move(data), kInfinity, std::move(category));
  }
  template <typename T>
  static void Set(const std::string& key, std::shared_ptr<T> data, std::int64_t lifespan,
                  std::optional<std::string> category) {
    SetEntry(key, std::static_pointer_cast<void>(std::move(data)), typeid(T), lifespan, std::move(category));
  }

  // Drops expired entries first; throws std::bad_cast when the entry is not a T (after removing it
  // when isRemove is set).
  template <typename T>
  static std::shared_ptr<T> Get(const std::string& key, bool isRemove) {
    auto entry = TakeEntry(key, isRemove);
    if (!entry || !entry->data()) return nullptr;
    if (entry->type() != std::type_index(typeid(T))) throw std::bad_cast();
    return std::static_pointer_cast<T>(entry->data());
  }

  // Removes the entries of that category; entries without one never match.
  static void Clear(const std::string& category);
  // Whole seconds from 1970-01-01 00:00 to the device's local date and time.
  static std::int64_t TimeSinceEpoch();
  // Empties the cache (tests).
  static void Reset();
  static std::size_t Count();

 private:
  static void SetEntry(const std::string& key, std::shared_ptr<void> data, std::type_index type,
                       std::int64_t lifespan, std::optional<std::string> category);
  static std::optional<CacheData> TakeEntry(const std::string& key, bool isRemove);
  static std::map<std::string, CacheData>& Entries();
};

}  // namespace Tessel
