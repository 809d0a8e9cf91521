/*
 * Holds the settings and both service clients in one heap object behind a single static pointer,
 * so they appear and vanish together. The accessors hand out references into that object, which
 * dangle after Shutdown or another Initialize.
 */
#include "platform/app/OutsideServices.h"

#include <memory>
#include <stdexcept>

#include "platform/analytics/AnalyticsService.h"
#include "platform/remote/RemoteConfigService.h"

namespace Platform {

namespace {

struct Clients {
  ServiceSettings settings;
  std::unique_ptr<RemoteConfigService> remote;
  std::unique_ptr<AnalyticsService> analytics;
};

std::unique_ptr<Clients>& Slot() {
  static std::unique_ptr<Clients> clients;
  return clients;
}

Clients& Get() {
  if (!Slot()) throw std::logic_error("Services are not initialized");
  return *Slot();
}

}  // namespace

void OutsideServices::Initialize(const ServiceSettings& settings, PostToMainThread post) {
  // The old clients are destroyed before new ones are built, so two sets never exist at once.
  Shutdown();
  auto clients = std::make_unique<Clients>();
  clients->settings = settings;
  clients->remote =
      std::make_unique<RemoteConfigService>(RemoteConfigService::OptionsFrom(settings, std::move(post)));
  clients->analytics = std::make_unique<AnalyticsService>(AnalyticsService::OptionsFrom(settings));
  // Published last: if building a client throws, the slot stays empty and IsInitialized stays
  // false.
  Slot() = std::move(clients);
}

bool OutsideServices::IsInitialized() { return Slot() != nullptr; }

RemoteConfigService& OutsideServices::RemoteConfig() { return *Get().remote; }

AnalyticsService& OutsideServices::Analytics() { return *Get().analytics; }

const ServiceSettings& OutsideServices::Settings() { return Get().settings; }

void OutsideServices::Shutdown() { Slot().reset(); }

}  // namespace Platform
