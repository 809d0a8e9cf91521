#pragma once

// The browser build's data folder: the page mounts the browser's storage (IndexedDB) there and fills
// it before the game starts; what the game writes stays in memory until it is synced back.
namespace Platform::Web {

inline constexpr const char* kDataFolder = "/data";

// Copies the data folder to the browser's storage; returns at once, the copy ends later. A sync
// asked for while one runs follows it, so the last write always reaches the storage.
void SyncDataFolder();

}  // namespace Platform::Web
