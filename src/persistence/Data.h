#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "core/Callback.h"
#include "persistence/DataType.h"
#include "platform/json/Json.h"
#include "platform/json/TypeRegistry.h"

namespace Tessel {

class IDataSystem;
class Data;

using DataClass = Platform::Json::TypeRegistry<Data>::Entry;

// The record classes a "$type" entry can name. The game's records are registered up front; any other
// record class joins when its first object is made.
Platform::Json::TypeRegistry<Data>& DataClasses();

// Base of every persistent record. The data system owns the records it holds.
class Data {
 public:
  Data() = default;
  virtual ~Data() = default;
  Data(const Data&) = delete;
  Data& operator=(const Data&) = delete;

  GameCore::Callback<Data*> OnSaveRequest;
  GameCore::Callback<Data*, const std::string&, const std::string&> OnSaveCustomRequest;
  GameCore::Callback<Data*, const std::string&> OnDeleteCustomRequest;
  std::function<std::string(Data*, const std::string&)> OnLoadCustomRequest;
  GameCore::Callback<> OnDataChanged;
  // Counts the saves; stored as "Version".
  std::int32_t Version = 0;

  virtual Tessel::DataType DataType() const = 0;
  virtual bool SerializationEvent() const { return false; }
  virtual void OnLoaded(IDataSystem& /*dataSystem*/) {}
  virtual void OnSaved(IDataSystem& /*dataSystem*/) {}

  // Namespace, a point and the class name, e.g. "Tessel.UserData".
  virtual std::string_view FullName() const = 0;
  // The record's own fields in declaration order (without "$type" and "Version").
  virtual void WriteJson(Platform::Json::Value& json) const = 0;
  virtual void ReadJson(const Platform::Json::Value& json, std::string_view path) = 0;

  void Save(bool invokeChange);
  void SaveCustom(const std::string& fileName, const std::string& content);
  void DeleteCustom(const std::string& fileName);
  std::string LoadCustom(const std::string& fileName);
};

// Logs that a stored field of the record class was not read, so it keeps its current value.
void WarnFieldKept(std::string_view recordClass, const std::exception& error);

// Reads each stored field on its own: a field that does not read keeps its value (the constructor's),
// so one bad field does not cost the others.
struct LenientFieldReader {
  const Platform::Json::Value* json;
  std::string_view path;
  std::string_view recordClass;
  template <typename F, typename... Bounds>
  void operator()(const char* key, F& field, const Bounds&...) {
    const auto it = json->find(key);
    if (it == json->end()) return;
    F value = field;
    try {
      Platform::Json::Read(*it, value, std::string(path) + "." + key);
      field = std::move(value);
    } catch (const Platform::Json::JsonError& error) {
      WarnFieldKept(recordClass, error);
    }
  }
};

template <typename T>
const DataClass& DataClassOf() {
  static const DataClass& entry = DataClasses().Register<T>(std::string(T::kFullName));
  return entry;
}

// Implements the JSON members from the derived class's VisitFields and kFullName.
template <typename Derived>
class Record : public Data {
 public:
  Record() { (void)DataClassOf<Derived>(); }

  std::string_view FullName() const override { return Derived::kFullName; }
  void WriteJson(Platform::Json::Value& json) const override {
    Platform::Json::WriteFields(static_cast<const Derived&>(*this), json);
  }
  void ReadJson(const Platform::Json::Value& json, std::string_view path) override {
    if (!json.is_object()) Platform::Json::Detail::Fail(path, "an object", json);
    LenientFieldReader reader{&json, path, Derived::kFullName};
    Derived::VisitFields(static_cast<Derived&>(*this), reader);
  }
};

}  // namespace Tessel
