/*
 * Holds the cache's single map and its expiry rules. SetEntry stores an absolute expiry time, and
 * TakeEntry sweeps out everything past it before looking up a key, so no timer is needed.
 */
#include "persistence/MemCache.h"

#include <chrono>
#include <limits>

#include "platform/clock/Clock.h"

namespace Tessel {

std::map<std::string, CacheData>& MemCache::Entries() {
  static std::map<std::string, CacheData> entries;
  return entries;
}

std::int64_t MemCache::TimeSinceEpoch() {
  const auto local = Platform::Clock::Get().LocalNow();
  return std::chrono::floor<std::chrono::seconds>(local.time_since_epoch()).count();
}

void MemCache::SetEntry(const std::string& key, std::shared_ptr<void> data, std::type_index type,
                        std::int64_t lifespan, std::optional<std::string> category) {
  if (!data || key.empty()) return;
  auto& entries = Entries();
  // Needed for replacement: emplace leaves an existing key as it is.
  entries.erase(key);
  const std::int64_t now = TimeSinceEpoch();
  // Saturate: a huge lifespan must not wrap round into the past.
  const std::int64_t expire = lifespan > 0 && now > std::numeric_limits<std::int64_t>::max() - lifespan
                                  ? std::numeric_limits<std::int64_t>::max()
                                  : now + lifespan;
  entries.emplace(key, CacheData(std::move(data), type, expire, std::move(category)));
}

std::optional<CacheData> MemCache::TakeEntry(const std::string& key, bool isRemove) {
  auto& entries = Entries();
  const std::int64_t now = TimeSinceEpoch();
  // An entry expiring at 100 is still served at 100 and dropped at 101.
  std::erase_if(entries, [now](const auto& item) { return item.second.expireTime() < now; });
  auto it = entries.find(key);
  if (it == entries.end()) return std::nullopt;
  // Copied before the erase, which would leave a reference dangling.
  std::optional<CacheData> entry = it->second;
  if (isRemove) entries.erase(it);
  return entry;
}

void MemCache::Clear(const std::string& category) {
  std::erase_if(Entries(), [&](const auto& item) { return item.second.category() == category; });
}

void MemCache::Reset() { Entries().clear(); }

// Includes expired entries that no lookup has swept out yet.
std::size_t MemCache::Count() { return Entries().size(); }

}  // namespace Tessel
