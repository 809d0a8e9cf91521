#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/Data.h"

namespace Tessel {

// All operations throw Platform::Json::JsonError for text that is not a record of the expected shape.
class IDataSerializer {
 public:
  virtual ~IDataSerializer() = default;
  virtual std::string Serialize(const Data& data) = 0;
  virtual std::string SerializeList(const std::vector<Data*>& list) = 0;
  // The "$type" entry picks the class; JSON null gives no record.
  virtual std::unique_ptr<Data> Deserialize(std::string_view text) = 0;
  // A record of the given class; no "$type" is needed.
  virtual std::unique_ptr<Data> Deserialize(std::string_view text, const DataClass& type) = 0;
  // Null elements are skipped.
  virtual std::vector<std::unique_ptr<Data>> DeserializeList(std::string_view text) = 0;
};

struct JsonDataSettings {
  // Follows the class name in "$type" values.
  std::string moduleName = "Tessel";
  // The classes "$type" may build.
  Platform::Json::TypeRegistry<Data>* classes = &DataClasses();
};

class JsonDataSerializer final : public IDataSerializer {
 public:
  // Shares the default settings.
  JsonDataSerializer();
  explicit JsonDataSerializer(std::shared_ptr<const JsonDataSettings> settings);

  const JsonDataSettings& Settings() const { return *_settings; }

  std::string Serialize(const Data& data) override;
  std::string SerializeList(const std::vector<Data*>& list) override;
  std::unique_ptr<Data> Deserialize(std::string_view text) override;
  std::unique_ptr<Data> Deserialize(std::string_view text, const DataClass& type) override;
  std::vector<std::unique_ptr<Data>> DeserializeList(std::string_view text) override;
  // Any record, written as if declared as the base class (so with "$type").
  std::string SerializeObject(const Data& data) { return Serialize(data); }

  Platform::Json::Value ToJson(const Data& data) const;
  std::unique_ptr<Data> FromJson(const Platform::Json::Value& json, const DataClass* declared,
                                 std::string_view path) const;

 private:
  std::shared_ptr<const JsonDataSettings> _settings;
};

}  // namespace Tessel
