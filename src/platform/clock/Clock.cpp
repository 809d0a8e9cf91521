#include "platform/clock/Clock.h"

#include <ctime>
#include <mutex>

namespace Platform {

SystemClock::SystemClock() : _start(std::chrono::steady_clock::now()) {}

double SystemClock::RealtimeSinceStartup() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
}

UtcTime SystemClock::UtcNow() const {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

LocalTime SystemClock::LocalNow() const {
  UtcTime utc = UtcNow();
  std::time_t t = std::chrono::system_clock::to_time_t(utc);
  std::tm local{};
  localtime_r(&t, &local);
  // tm_gmtoff is the offset east of UTC at that moment, daylight saving included; UTC+2 gives
  // 7200.
  auto offset = std::chrono::seconds(local.tm_gmtoff);
  return LocalTime{utc.time_since_epoch() + std::chrono::duration_cast<std::chrono::milliseconds>(offset)};
}

FakeClock::FakeClock(UtcTime utcStart, std::chrono::minutes localOffset)
    : _utc(utcStart), _localOffset(localOffset) {}

LocalTime FakeClock::LocalNow() const {
  return LocalTime{_utc.time_since_epoch() +
                   std::chrono::duration_cast<std::chrono::milliseconds>(_localOffset)};
}

void FakeClock::Advance(double seconds) {
  if (seconds <= 0) return;
  _realtime += seconds;
  // Wall time moves in whole milliseconds; the remainder carries over.
  _pending += seconds * 1000.0;
  // Three steps of 0.0004 s leave 0.4, 0.8 and then 1.2 pending, so the third moves wall time by 1
  // ms and keeps 0.2.
  auto whole = static_cast<std::int64_t>(_pending);
  _pending -= static_cast<double>(whole);
  _utc += std::chrono::milliseconds(whole);
}

std::chrono::days DayShiftedClock::ShiftTo(const IClock& base, std::int64_t day) {
  const auto now = std::chrono::floor<std::chrono::days>(base.UtcNow());
  return std::chrono::days(day) - now.time_since_epoch();
}

namespace {
std::mutex g_clockMutex;
std::shared_ptr<IClock>& ClockSlot() {
  static std::shared_ptr<IClock> clock = std::make_shared<SystemClock>();
  return clock;
}
}  // namespace

IClock& Clock::Get() {
  std::lock_guard lock(g_clockMutex);
  // The lock covers just the lookup. The reference does not keep the clock alive, so it must not
  // be used after Set has replaced the clock, unless someone else still owns it.
  return *ClockSlot();
}

void Clock::Set(std::shared_ptr<IClock> clock) {
  std::lock_guard lock(g_clockMutex);
  ClockSlot() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

void Clock::Reset() { Set(nullptr); }

std::int64_t Clock::UtcSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(Get().UtcNow().time_since_epoch()).count();
}
std::int64_t Clock::UtcMinutes() { return UtcSeconds() / 60; }
std::int64_t Clock::UtcHours() { return UtcSeconds() / 3600; }
std::int64_t Clock::UtcDays() { return UtcSeconds() / 86400; }

}  // namespace Platform
