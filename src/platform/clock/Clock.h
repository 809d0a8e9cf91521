#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace Platform {

using UtcTime = std::chrono::sys_time<std::chrono::milliseconds>;
using LocalTime = std::chrono::local_time<std::chrono::milliseconds>;

// Wall and real time. Scaled game time belongs to the frame loop (core/Frame.h).
class IClock {
 public:
  virtual ~IClock() = default;
  // Real seconds since the application started; never goes back.
  virtual double RealtimeSinceStartup() const = 0;
  virtual UtcTime UtcNow() const = 0;
  virtual LocalTime LocalNow() const = 0;
};

class SystemClock final : public IClock {
 public:
  SystemClock();
  double RealtimeSinceStartup() const override;
  UtcTime UtcNow() const override;
  LocalTime LocalNow() const override;

 private:
  std::chrono::steady_clock::time_point _start;
};

// Deterministic time for tests and fixed-step runs: moves only when told to.
class FakeClock final : public IClock {
 public:
  explicit FakeClock(UtcTime utcStart = UtcTime{}, std::chrono::minutes localOffset = {});
  double RealtimeSinceStartup() const override { return _realtime; }
  UtcTime UtcNow() const override { return _utc; }
  LocalTime LocalNow() const override;

  // Moves real time and wall time forward together.
  void Advance(double seconds);
  void SetUtcNow(UtcTime utc) { _utc = utc; }
  void SetLocalOffset(std::chrono::minutes offset) { _localOffset = offset; }

 private:
  double _realtime = 0;
  double _pending = 0;
  UtcTime _utc;
  std::chrono::minutes _localOffset;
};

// Another clock's time moved by whole days, so that it names a chosen date (development runs'
// --today) while its hours and its real time run on.
class DayShiftedClock final : public IClock {
 public:
  DayShiftedClock(std::shared_ptr<const IClock> base, std::chrono::days shift)
      : _base(std::move(base)), _shift(shift) {}
  // The shift that makes `base` name `day` (days since 1970-01-01 UTC) now.
  static std::chrono::days ShiftTo(const IClock& base, std::int64_t day);
  double RealtimeSinceStartup() const override { return _base->RealtimeSinceStartup(); }
  UtcTime UtcNow() const override { return _base->UtcNow() + _shift; }
  LocalTime LocalNow() const override { return _base->LocalNow() + _shift; }

 private:
  std::shared_ptr<const IClock> _base;
  std::chrono::days _shift;
};

// The process-wide clock; a SystemClock until replaced.
class Clock {
 public:
  static IClock& Get();
  static void Set(std::shared_ptr<IClock> clock);
  static void Reset();  // back to a SystemClock

  // Whole units since 1970-01-01 00:00 UTC.
  static std::int64_t UtcSeconds();
  static std::int64_t UtcMinutes();
  static std::int64_t UtcHours();
  static std::int64_t UtcDays();
};

}  // namespace Platform
