#include "persistence/Data.h"

#include <limits>

#include "platform/log/Log.h"

#include "persistence/AppInfos.h"
#include "persistence/DailyRecord.h"
#include "persistence/RateConfig.h"
#include "persistence/RateData.h"
#include "persistence/UserData.h"

namespace Tessel {

Platform::Json::TypeRegistry<Data>& DataClasses() {
  static Platform::Json::TypeRegistry<Data>& registry = []() -> Platform::Json::TypeRegistry<Data>& {
    static Platform::Json::TypeRegistry<Data> classes;
    // Registered up front, so their files load before any code has asked for them.
    classes.Register<UserData>(std::string(UserData::kFullName));
    classes.Register<RateData>(std::string(RateData::kFullName));
    classes.Register<DailyRecord>(std::string(DailyRecord::kFullName));
    classes.Register<AppInfos>(std::string(AppInfos::kFullName));
    classes.Register<RateConfig>(std::string(RateConfig::kFullName));
    return classes;
  }();
  return registry;
}

void WarnFieldKept(std::string_view recordClass, const std::exception& error) {
  Platform::Log::Warning("{}: a field was not read and keeps its default: {}", recordClass, error.what());
}

void Data::Save(bool invokeChange) {
  // A stored count may sit at the top of its range; it stays there rather than wrap.
  if (Version < std::numeric_limits<std::int32_t>::max()) ++Version;
  OnSaveRequest.Invoke(this);
  if (invokeChange) OnDataChanged.Invoke();
}

void Data::SaveCustom(const std::string& fileName, const std::string& content) {
  OnSaveCustomRequest.Invoke(this, fileName, content);
}

void Data::DeleteCustom(const std::string& fileName) { OnDeleteCustomRequest.Invoke(this, fileName); }

std::string Data::LoadCustom(const std::string& fileName) {
  return OnLoadCustomRequest ? OnLoadCustomRequest(this, fileName) : std::string();
}

}  // namespace Tessel
