#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "persistence/IDataSystem.h"

namespace Tessel {

class DataSystem final : public IDataSystem {
 public:
  static constexpr const char* kDefaultProfileId = "DefaultProfile";
  static constexpr const char* kSharedFolderName = "SharedData";
  static constexpr const char* kDefaultCommonFileName = "Common";
  static constexpr const char* kCustomFolderPrefix = "Custom_";
  // The previous generation of a record file "<name>" is ".<name><suffix>" beside it: a dot file, so
  // that no load (of this game or an older one) takes it for a record file of its own.
  static constexpr const char* kPreviousSuffix = ".previous";
  static std::filesystem::path PreviousOf(const std::filesystem::path& path);
  // Record files larger than this are refused unread.
  static constexpr std::uintmax_t kMaxFileBytes = 8u * 1024u * 1024u;

  // Files live under root; an empty root means the platform's data folder at the time of use.
  explicit DataSystem(std::filesystem::path root = {});
  ~DataSystem() override;

  GameCore::Callback<>& OnLoaded() override { return _onLoaded; }
  const std::string& CurrentProfileId() const override { return _currentProfileId; }
  std::shared_ptr<IDataCrypto> DataCrypto() const override { return _dataCrypto; }
  void SetDataCrypto(std::shared_ptr<IDataCrypto> crypto) override { _dataCrypto = std::move(crypto); }
  std::shared_ptr<IDataSerializer> DataSerializer() const override { return _dataSerializer; }
  void SetDataSerializer(std::shared_ptr<IDataSerializer> serializer) override {
    _dataSerializer = std::move(serializer);
  }

  void Load() override;
  void Load(const std::string& profileId) override;
  void SaveAll() override;
  void Switch(const std::string& profileId, bool saveCurrentProfile) override;
  void SetListDefault(std::string_view text) override;

  void SaveCustomFile(Data& data, const std::string& fileName, const std::string& content) override;
  void DeleteCustomFile(Data& data, const std::string& fileName) override;
  std::string LoadCustomFile(Data& data, const std::string& fileName) override;

  std::vector<Data*> GetGroupData(std::initializer_list<Tessel::DataType> types) override;
  std::string FolderPath(Tessel::DataType type) const override;

  void SetDefaultText(const DataClass& type, std::string_view text) override;
  Data* GetRecord(const DataClass& type) override;

  // Takes ownership and holds the record as the one of its class. Returns it (null for null).
  Data* AddData(std::unique_ptr<Data> data);

  // Whether writes wait for the disk (fsync). On by default; benchmarks and tools may turn it off.
  void SetSyncWrites(bool sync) { _syncWrites = sync; }
  // Saves of records do nothing: the records live in memory only (tools that keep no files).
  void SetInMemoryOnly(bool inMemory) { _inMemoryOnly = inMemory; }

 private:
  using GroupList = std::vector<Data*>;

  std::filesystem::path Root() const;
  IDataSerializer& Serializer() const;
  GroupList& Group(Tessel::DataType type);
  std::filesystem::path CustomFolder(const Data& data) const;

  // Adds the file's records, except those of a class this load already read (`loaded`); from the
  // file's previous generation when the file itself cannot be read.
  void LoadFile(const std::filesystem::path& path, std::set<std::type_index>& loaded);
  // The records of a record file's text; throws when the text is not one.
  std::vector<std::unique_ptr<Data>> ReadRecords(const std::filesystem::path& path, const std::string& text);
  // The text of `file` and its records read as those of the record file `path`; nullopt with the
  // reason in `failure` when it cannot be read or is not such a file.
  std::optional<std::string> ReadRecordFile(const std::filesystem::path& file,
                                            const std::filesystem::path& path,
                                            std::vector<std::unique_ptr<Data>>& records,
                                            std::string& failure);
  // The previous generation's text and records, when that file is there and reads.
  std::optional<std::string> LoadPrevious(const std::filesystem::path& path,
                                          std::vector<std::unique_ptr<Data>>& records, std::string& failure);
  // nullopt when the file cannot be read (logged, unless `failure` takes the reason); empty text when
  // it does not exist.
  std::optional<std::string> LoadFromFile(const std::filesystem::path& path,
                                          std::string* failure = nullptr) const;
  bool SaveToFile(const std::string& content, const std::filesystem::path& folder,
                  const std::string& fileName);
  // A record file: its last good text is first kept beside it as the previous generation.
  bool SaveRecordFile(const std::string& content, const std::filesystem::path& folder,
                      const std::string& fileName);

  void SaveRecord(Data* data);
  void WriteSeparated(Data& data);
  void WriteCommon(Tessel::DataType type);
  void OnSaveCustom(Data* data, const std::string& fileName, const std::string& content);
  void OnDeleteCustom(Data* data, const std::string& fileName);

  GameCore::Callback<> _onLoaded;
  std::shared_ptr<IDataCrypto> _dataCrypto;
  std::shared_ptr<IDataSerializer> _dataSerializer;
  std::string _currentProfileId = kDefaultProfileId;
  std::map<std::type_index, std::string> _defaultSerializedString;
  std::map<std::type_index, Data*> _dataMap;
  std::array<std::pair<Tessel::DataType, GroupList>, 5> _groupData;
  std::vector<std::unique_ptr<Data>> _owned;
  // The text each record file last read or was given, which its next save keeps as the previous one.
  std::map<std::filesystem::path, std::string> _lastGood;
  std::filesystem::path _root;
  bool _syncWrites = true;
  bool _inMemoryOnly = false;
};

}  // namespace Tessel
