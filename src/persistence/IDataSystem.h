#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Callback.h"
#include "persistence/Data.h"
#include "persistence/IDataCrypto.h"
#include "persistence/IDataSerializer.h"

namespace Tessel {

class IDataSystem {
 public:
  virtual ~IDataSystem() = default;

  // Called at the end of every Load.
  virtual GameCore::Callback<>& OnLoaded() = 0;
  virtual const std::string& CurrentProfileId() const = 0;
  virtual std::shared_ptr<IDataCrypto> DataCrypto() const = 0;
  virtual void SetDataCrypto(std::shared_ptr<IDataCrypto> crypto) = 0;
  virtual std::shared_ptr<IDataSerializer> DataSerializer() const = 0;
  virtual void SetDataSerializer(std::shared_ptr<IDataSerializer> serializer) = 0;

  virtual void Load() = 0;
  virtual void Load(const std::string& profileId) = 0;
  virtual void SaveAll() = 0;
  virtual void Switch(const std::string& profileId, bool saveCurrentProfile) = 0;
  virtual void SetListDefault(std::string_view text) = 0;

  template <typename T>
  void SetDefault(std::string_view text) {
    SetDefaultText(DataClassOf<T>(), text);
  }
  // Nothing for a null record.
  template <typename T>
  void SetDefault(const T* record) {
    if (record != nullptr) SetDefaultText(DataClassOf<T>(), DataSerializer()->Serialize(*record));
  }

  virtual void SaveCustomFile(Data& data, const std::string& fileName, const std::string& content) = 0;
  virtual void DeleteCustomFile(Data& data, const std::string& fileName) = 0;
  virtual std::string LoadCustomFile(Data& data, const std::string& fileName) = 0;

  virtual std::vector<Data*> GetGroupData(std::initializer_list<Tessel::DataType> types) = 0;
  virtual std::string FolderPath(Tessel::DataType type) const = 0;

  // The one record of class T, loaded, built from its default text, or new. Never null.
  template <typename T>
  T* Get() {
    return static_cast<T*>(GetRecord(DataClassOf<T>()));
  }

  // Stores the text as the default of the class, unless it is empty.
  virtual void SetDefaultText(const DataClass& type, std::string_view text) = 0;
  virtual Data* GetRecord(const DataClass& type) = 0;
};

}  // namespace Tessel
