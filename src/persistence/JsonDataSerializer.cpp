/*
 * Turns records into JSON text and back. Writing goes through ToJson, which tags each object with
 * its class name and version. Reading goes through FromJson, which picks the class from that tag
 * or from the class the caller declares, makes an empty record and lets it read its own fields.
 * The list methods apply the same two steps to each element.
 */
#include <typeindex>

#include "persistence/IDataSerializer.h"

namespace Tessel {

namespace Json = Platform::Json;

namespace {

// Built on first use and then shared, so the class registry is not asked for during static
// initialisation on this account.
const std::shared_ptr<const JsonDataSettings>& DefaultSettings() {
  static const auto settings = std::make_shared<const JsonDataSettings>();
  return settings;
}

}  // namespace

JsonDataSerializer::JsonDataSerializer() : _settings(DefaultSettings()) {}

// Null settings fall back to the shared defaults, so _settings can be dereferenced without a
// check.
JsonDataSerializer::JsonDataSerializer(std::shared_ptr<const JsonDataSettings> settings)
    : _settings(settings ? std::move(settings) : DefaultSettings()) {}

Json::Value JsonDataSerializer::ToJson(const Data& data) const {
  Json::Value json = Json::Value::object();
  // Records are declared as the base class, so each one names its class.
  json[std::string(Json::kTypeKey)] = Json::TypeName(data.FullName(), _settings->moduleName);
  data.WriteJson(json);
  // Set after WriteJson, so it wins over an entry of the same name written by the record.
  json["Version"] = data.Version;
  return json;
}

std::unique_ptr<Data> JsonDataSerializer::FromJson(const Json::Value& json, const DataClass* declared,
                                                   std::string_view path) const {
  if (json.is_null()) return nullptr;
  if (!json.is_object()) Json::Detail::Fail(path, "a record object", json);

  const DataClass* type = declared;
  auto typeEntry = json.find(std::string(Json::kTypeKey));
  if (typeEntry != json.end()) {
    if (!typeEntry->is_string()) Json::Detail::Fail(path, "a type name", *typeEntry);
    const std::string& name = typeEntry->get_ref<const std::string&>();
    // With module "Tessel" the suffix is ", Tessel", so "Foo, Tessel" looks up "Foo". The suffix
    // alone is refused, as no class name is left.
    const std::string suffix = ", " + _settings->moduleName;
    const DataClass* named = nullptr;
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      named = _settings->classes->FindByName(std::string_view(name).substr(0, name.size() - suffix.size()));
    if (named == nullptr)
      throw Json::JsonError(std::string(path) + ": unknown record type \"" + Json::Detail::Shown(name) +
                            "\"");
    // The classes must match exactly; a subclass of the declared one is refused.
    if (declared != nullptr && named->type != declared->type)
      throw Json::JsonError(std::string(path) + ": record type \"" + Json::Detail::Shown(name) +
                            "\" is not " + declared->fullName);
    type = named;
  }
  if (type == nullptr) throw Json::JsonError(std::string(path) + ": record without \"$type\"");

  auto data = type->make();
  data->ReadJson(json, path);
  if (auto version = json.find("Version"); version != json.end()) {
    // A bad version costs a warning, not the whole record.
    try {
      Json::Read(*version, data->Version, std::string(path) + ".Version");
    } catch (const Json::JsonError& error) {
      WarnFieldKept(data->FullName(), error);
    }
  }
  return data;
}

std::string JsonDataSerializer::Serialize(const Data& data) { return Json::Dump(ToJson(data)); }

std::string JsonDataSerializer::SerializeList(const std::vector<Data*>& list) {
  Json::Value array = Json::Value::array();
  // Nulls keep their place in the text, but DeserializeList drops them when reading back.
  for (const Data* data : list) array.push_back(data ? ToJson(*data) : Json::Value(nullptr));
  return Json::Dump(array);
}

std::unique_ptr<Data> JsonDataSerializer::Deserialize(std::string_view text) {
  return FromJson(Json::Parse(text), nullptr, "$");
}

std::unique_ptr<Data> JsonDataSerializer::Deserialize(std::string_view text, const DataClass& type) {
  return FromJson(Json::Parse(text), &type, "$");
}

std::vector<std::unique_ptr<Data>> JsonDataSerializer::DeserializeList(std::string_view text) {
  const Json::Value json = Json::Parse(text);
  if (!json.is_array()) Json::Detail::Fail("$", "a list of records", json);
  std::vector<std::unique_ptr<Data>> list;
  list.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    // The index goes into error paths, "$[2]" for the third element. One bad element throws and
    // discards the whole list.
    if (auto data = FromJson(json[i], nullptr, "$[" + std::to_string(i) + "]"))
      list.push_back(std::move(data));
  }
  return list;
}

}  // namespace Tessel
