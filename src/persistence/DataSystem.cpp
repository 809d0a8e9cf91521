#include "persistence/DataSystem.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include <fmt/format.h>

#include "platform/fs/BackgroundWriter.h"
#include "platform/fs/DataFolder.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"

namespace Tessel {

namespace fs = std::filesystem;
using Platform::Log;

namespace {

// Custom file names come from callers; keep them inside their folder.
bool IsPlainFileName(const std::string& name) {
  // Both separators are refused on every platform, so "slot1" passes while "../slot1" and "a\b" do
  // not. An embedded NUL is refused because C file calls would end the name there.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// Load skips names containing this text. Files set aside earlier carry the old marker, so after a
// change Load would pick them up again.
constexpr std::string_view kSetAsideMarker = ".bad-";

// Kept where it was found, under a name Load passes over, so the next save cannot destroy it;
// `outcome` says what was loaded instead.
void SetAside(const fs::path& path, std::string_view reason, std::string_view outcome = {}) {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  std::string error;
  const auto aside = Platform::MoveAside(path, fmt::format("{}{}", kSetAsideMarker, seconds), error);
  if (aside)
    Log::Warning("File {} was not loaded: {}; kept as {}{}", path.string(), reason, aside->string(), outcome);
  else
    Log::Warning("File {} was not loaded: {}; it could not be kept aside: {}{}", path.string(), reason, error,
                 outcome);
}

}  // namespace

// Group throws for a type that has no entry here, so a new DataType needs one, and a larger array
// size in the header. The order is also the order in which SaveAll writes.
DataSystem::DataSystem(fs::path root)
    : _groupData{{{DataType::CommonShared, {}},
                  {DataType::CommonProfile, {}},
                  {DataType::SeparatedShared, {}},
                  {DataType::SeparatedProfile, {}},
                  {DataType::DontSave, {}}}},
      _root(std::move(root)) {}

// Saves nothing itself: changes not yet saved need SaveAll before this point.
DataSystem::~DataSystem() = default;

fs::path DataSystem::Root() const { return _root.empty() ? Platform::DataFolder::Get() : _root; }

// Throws std::logic_error, which the save and default methods pass on while they only log other
// exceptions. A forgotten serializer thus surfaces at once instead of looking like a bad file.
IDataSerializer& DataSystem::Serializer() const {
  if (!_dataSerializer) throw std::logic_error("DataSerializer is not set!");
  return *_dataSerializer;
}

// A value outside the table, such as 3, throws rather than creating a group that nothing would
// save.
DataSystem::GroupList& DataSystem::Group(DataType type) {
  for (auto& [groupType, list] : _groupData)
    if (groupType == type) return list;
  throw std::logic_error("Unknown DataType " + std::to_string(static_cast<int>(type)));
}

// With the default profile, SeparatedShared gives root/SharedData and SeparatedProfile gives
// root/DefaultProfile. DontSave counts as not shared, so custom files of such a record land in the
// profile folder.
std::string DataSystem::FolderPath(DataType type) const {
  return (Root() /
          (DataTypeExtension::IsSharedData(type) ? std::string(kSharedFolderName) : _currentProfileId))
      .string();
}

// A folder per class lets two classes use the same custom file name without overwriting each
// other.
fs::path DataSystem::CustomFolder(const Data& data) const {
  return fs::path(FolderPath(data.DataType())) /
         (std::string(kCustomFolderPrefix) + std::string(data.FullName()));
}

// Common and separated files lie side by side, so these two folders cover all four saved types.
// Shared comes first: when both hold a record of one class, the shared one is kept.
void DataSystem::Load() {
  // Called only for its exception, so a missing serializer stops the load before any file is
  // touched.
  Serializer();
  // A read sees every save handed over before it.
  Platform::BackgroundWriter::Shared().Flush();
  std::vector<fs::path> paths;
  for (const fs::path& folder :
       {fs::path(FolderPath(DataType::CommonShared)), fs::path(FolderPath(DataType::CommonProfile))}) {
    // A new profile has no folder until its first save, so a missing one is normal.
    if (!Platform::IsFolder(folder)) continue;
    if (Platform::FileExists(folder / kDefaultCommonFileName) &&
        !Platform::IsRegularFile(folder / kDefaultCommonFileName))
      Log::Warning("File {} was not loaded: it is not a file", (folder / kDefaultCommonFileName).string());
    // The common file first: a stray file naming the same class must not win over it.
    const std::size_t first = paths.size();
    for (const std::string& name : Platform::ListFiles(folder))
      if (!name.starts_with(".") && name.find(kSetAsideMarker) == std::string::npos)
        paths.push_back(folder / name);
    // Only the names just added are reordered. If the shared folder gave 3 paths, first is 3 and
    // the profile's "A", "Common", "Z" become "Common", "A", "Z".
    std::stable_partition(paths.begin() + static_cast<std::ptrdiff_t>(first), paths.end(),
                          [](const fs::path& path) { return path.filename() == kDefaultCommonFileName; });
  }
  // One set spans both folders, so a class read from the shared folder is refused in the profile
  // folder too.
  std::set<std::type_index> loaded;
  for (const fs::path& path : paths) LoadFile(path, loaded);
  _onLoaded.Invoke();
}

fs::path DataSystem::PreviousOf(const fs::path& path) {
  return path.parent_path() / ("." + path.filename().string() + kPreviousSuffix);
}

void DataSystem::LoadFile(const fs::path& path, std::set<std::type_index>& loaded) {
  Log::Info("Load File: {}", path.string());
  std::string failure;
  std::vector<std::unique_ptr<Data>> records;
  std::optional<std::string> text = ReadRecordFile(path, path, records, failure);
  if (!text) {
    text = LoadPrevious(path, records, failure);
    if (!text) return;
  }
  _lastGood[path] = *text;
  for (auto& record : records) {
    const Data& value = *record;
    // One record per class: a second one (a stray file, a doubled entry) would be shown and saved too.
    if (!loaded.insert(std::type_index(typeid(value))).second) {
      Log::Warning("File {}: a second {} record was refused; the first one read is kept", path.string(),
                   value.FullName());
      continue;
    }
    AddData(std::move(record));
  }
}

std::optional<std::string> DataSystem::ReadRecordFile(const fs::path& file, const fs::path& path,
                                                      std::vector<std::unique_ptr<Data>>& records,
                                                      std::string& failure) {
  std::optional<std::string> text = LoadFromFile(file, &failure);
  if (!text) return std::nullopt;
  try {
    records = ReadRecords(path, *text);
  } catch (const std::exception& error) {
    failure = error.what();
    return std::nullopt;
  }
  return text;
}

std::vector<std::unique_ptr<Data>> DataSystem::ReadRecords(const fs::path& path, const std::string& text) {
  // The whole list is built before any of it is added, so a bad file adds nothing.
  if (path.filename() == kDefaultCommonFileName) return Serializer().DeserializeList(text);
  auto record = Serializer().Deserialize(text);
  if (!record) throw Platform::Json::JsonError("$: expected a record object, found null");
  std::vector<std::unique_ptr<Data>> records;
  records.push_back(std::move(record));
  return records;
}

std::optional<std::string> DataSystem::LoadPrevious(const fs::path& path,
                                                    std::vector<std::unique_ptr<Data>>& records,
                                                    std::string& failure) {
  const fs::path previous = PreviousOf(path);
  if (!Platform::IsRegularFile(previous)) {
    SetAside(path, failure);
    return std::nullopt;
  }
  std::string previousFailure;
  std::optional<std::string> text = ReadRecordFile(previous, path, records, previousFailure);
  if (!text) {
    SetAside(path, failure,
             fmt::format("; its previous generation {} was not loaded either: {}", previous.string(),
                         previousFailure));
    return std::nullopt;
  }
  SetAside(path, failure, fmt::format("; its previous generation {} is loaded instead", previous.string()));
  // Back in its place, so the next launch reads it even if nothing is saved before then.
  _lastGood[path] = *text;
  SaveRecordFile(*text, path.parent_path(), path.filename().string());
  return text;
}

std::optional<std::string> DataSystem::LoadFromFile(const fs::path& path, std::string* failure) const {
  Platform::FileRead read = Platform::ReadFileWithin(path, kMaxFileBytes);
  if (!read.bytes) {
    // A missing file is no failure: custom files may be asked for before they were ever saved.
    if (read.failure == Platform::ReadFailure::Missing) return std::string();
    if (failure)
      *failure = read.description;
    else
      Log::Warning(read.description);
    return std::nullopt;
  }
  // Whatever crypto is set now decrypts the file, so it must match the one in place when the file
  // was saved.
  if (!_dataCrypto) return std::move(read.bytes);
  return _dataCrypto->Decrypt(std::vector<std::uint8_t>(read.bytes->begin(), read.bytes->end()));
}

bool DataSystem::SaveToFile(const std::string& content, const fs::path& folder, const std::string& fileName) {
  const fs::path path = folder / fileName;
  // Handed to the background writer, which makes the folder and reports a failed write itself.
  try {
    if (_dataCrypto) {
      const auto bytes = _dataCrypto->Encrypt(content);
      Platform::BackgroundWriter::Shared().Write(path, std::string(bytes.begin(), bytes.end()), _syncWrites);
      // True means the writer took the content, not that it has reached the disk.
      return true;
    }
    Log::Info("--- Save file: {}", fileName);
    Platform::BackgroundWriter::Shared().Write(path, content, _syncWrites);
    return true;
  } catch (const std::exception& error) {
    Log::Warning("File {} was not saved: {}", path.string(), error.what());
    return false;
  }
}

bool DataSystem::SaveRecordFile(const std::string& content, const fs::path& folder,
                                const std::string& fileName) {
  const fs::path path = folder / fileName;
  // The writer keeps the order: the previous generation is on disk before the file is replaced.
  if (auto good = _lastGood.find(path);
      good != _lastGood.end() && good->second != content &&
      !SaveToFile(good->second, folder, PreviousOf(path).filename().string()))
    return false;
  if (!SaveToFile(content, folder, fileName)) return false;
  _lastGood[path] = content;
  return true;
}

Data* DataSystem::AddData(std::unique_ptr<Data> data) {
  if (!data) return nullptr;
  Data* record = data.get();
  // The record replaced (by a later profile's, say) leaves its list too, or both would be saved.
  if (auto held = _dataMap.find(std::type_index(typeid(*record))); held != _dataMap.end()) {
    // The old record's own type finds its list, since the new one may report a different type.
    GroupList& list = Group(held->second->DataType());
    list.erase(std::remove(list.begin(), list.end(), held->second), list.end());
  }
  // Entries are not removed when a record is replaced, so pointers handed out earlier stay valid
  // as long as this object lives.
  _owned.push_back(std::move(data));
  record->OnSaveRequest.Add(GameCore::Delegate<Data*>::From<&DataSystem::SaveRecord>(this));
  record->OnSaveCustomRequest.Add(
      GameCore::Delegate<Data*, const std::string&, const std::string&>::From<&DataSystem::OnSaveCustom>(
          this));
  record->OnDeleteCustomRequest.Add(
      GameCore::Delegate<Data*, const std::string&>::From<&DataSystem::OnDeleteCustom>(this));
  // Assigned rather than added, because the caller needs one returned text.
  record->OnLoadCustomRequest = [this](Data* d, const std::string& fileName) {
    return LoadCustomFile(*d, fileName);
  };
  _dataMap[std::type_index(typeid(*record))] = record;
  Group(record->DataType()).push_back(record);
  // Comes last, so that a record asking for its own class from OnLoaded finds itself in the map
  // instead of building a second one.
  if (record->SerializationEvent()) record->OnLoaded(*this);
  return record;
}

// Looks for the held record, then the default text, then makes a new one. Whatever it builds goes
// through AddData, so the next call returns the same pointer.
Data* DataSystem::GetRecord(const DataClass& type) {
  Serializer();
  if (auto it = _dataMap.find(type.type); it != _dataMap.end()) return it->second;
  if (auto it = _defaultSerializedString.find(type.type);
      it != _defaultSerializedString.end() && !it->second.empty()) {
    try {
      // A default that reads as no record gets the constructor's values, like one that does not parse.
      if (auto record = Serializer().Deserialize(it->second, type)) return AddData(std::move(record));
      Log::Warning("Default of {} is not a record; using new values", type.fullName);
    } catch (const std::logic_error&) {
      // This handler must stand before the std::exception one, which would catch the error too and
      // hide a setup mistake behind a default record.
      throw;
    } catch (const std::exception& error) {
      Log::Warning("Default of {} was not read: {}", type.fullName, error.what());
    }
  }
  return AddData(type.make());
}

// A default matters only until the class has a record, because GetRecord looks at held records
// first.
void DataSystem::SetDefaultText(const DataClass& type, std::string_view text) {
  if (text.empty()) return;
  _defaultSerializedString[type.type] = std::string(text);
}

// Each record is turned back into text of its own, keyed by its actual class. If a class appears
// twice, the later entry wins. The list is read in full before the first default is stored.
void DataSystem::SetListDefault(std::string_view text) {
  try {
    for (const auto& record : Serializer().DeserializeList(text)) {
      const auto& value = *record;
      _defaultSerializedString[std::type_index(typeid(value))] = Serializer().Serialize(value);
    }
  } catch (const std::logic_error&) {
    throw;
  } catch (const std::exception& error) {
    Log::Warning("Record defaults were not read: {}", error.what());
  }
}

// For a common type, one record's request rewrites the file with every record of its group.
void DataSystem::SaveRecord(Data* data) {
  const DataType type = data->DataType();
  if (type == DataType::DontSave || _inMemoryOnly) return;
  if (DataTypeExtension::IsSeparatedData(type))
    WriteSeparated(*data);
  else
    WriteCommon(type);
}

void DataSystem::WriteSeparated(Data& data) {
  std::string text;
  try {
    text = Serializer().Serialize(data);
  } catch (const std::logic_error&) {
    throw;
  } catch (const std::exception& error) {
    Log::Warning("Record {} was not saved: {}", data.FullName(), error.what());
    return;
  }
  if (SaveRecordFile(text, FolderPath(data.DataType()), std::string(data.FullName())) &&
      data.SerializationEvent())
    data.OnSaved(*this);
}

void DataSystem::WriteCommon(DataType type) {
  GroupList& list = Group(type);
  std::string text;
  try {
    text = Serializer().SerializeList(list);
  } catch (const std::logic_error&) {
    throw;
  } catch (const std::exception& error) {
    Log::Warning("Common records were not saved: {}", error.what());
    return;
  }
  if (!SaveRecordFile(text, FolderPath(type), kDefaultCommonFileName)) return;
  for (Data* data : list)
    if (data->SerializationEvent()) data->OnSaved(*this);
}

void DataSystem::SaveAll() {
  for (auto& [type, list] : _groupData) {
    if (type == DataType::DontSave) continue;
    if (DataTypeExtension::IsSeparatedData(type)) {
      // Walks a copy: OnSaved runs record code that may add records to this group, and growing the
      // list would invalidate the loop.
      for (Data* data : GroupList(list)) WriteSeparated(*data);
    } else {
      WriteCommon(type);
    }
  }
}

// Saves nothing of the profile being left; Switch can do that first.
void DataSystem::Load(const std::string& profileId) {
  _currentProfileId = profileId;
  Load();
}

void DataSystem::Switch(const std::string& profileId, bool saveCurrentProfile) {
  // Must precede the change of id: FolderPath reads the current id, so a later save would put the
  // old profile's records into the new folder.
  if (saveCurrentProfile) SaveAll();
  _currentProfileId = profileId;
  Load();
}

void DataSystem::SaveCustomFile(Data& data, const std::string& fileName, const std::string& content) {
  if (!IsPlainFileName(fileName)) {
    Log::Warning("Custom file \"{}\" of {} was not saved: not a plain file name", fileName, data.FullName());
    return;
  }
  SaveToFile(content, CustomFolder(data), fileName);
}

void DataSystem::DeleteCustomFile(Data& data, const std::string& fileName) {
  if (!IsPlainFileName(fileName)) return;
  // Behind any queued write of the same file.
  Platform::BackgroundWriter::Shared().Delete(CustomFolder(data) / fileName);
}

// Empty text stands for a refused name, a missing file, an unreadable file and an empty one alike.
std::string DataSystem::LoadCustomFile(Data& data, const std::string& fileName) {
  if (!IsPlainFileName(fileName)) return {};
  Platform::BackgroundWriter::Shared().Flush();
  return LoadFromFile(CustomFolder(data) / fileName).value_or(std::string());
}

void DataSystem::OnSaveCustom(Data* data, const std::string& fileName, const std::string& content) {
  SaveCustomFile(*data, fileName, content);
}

void DataSystem::OnDeleteCustom(Data* data, const std::string& fileName) {
  DeleteCustomFile(*data, fileName);
}

// The result follows the order of the types asked for, and a type given twice lists its records
// twice. The records stay owned by this object.
std::vector<Data*> DataSystem::GetGroupData(std::initializer_list<DataType> types) {
  std::vector<Data*> result;
  for (DataType type : types) {
    const GroupList& list = Group(type);
    result.insert(result.end(), list.begin(), list.end());
  }
  return result;
}

}  // namespace Tessel
