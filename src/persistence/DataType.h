#pragma once

#include <cstdint>

namespace Tessel {

// Where a record is stored: shared or per-profile folder, common file or a file of its own.
enum class DataType : std::int32_t {
  CommonShared = 0,
  CommonProfile = 1,
  SeparatedShared = 2,
  SeparatedProfile = 4,
  DontSave = 8,
};

struct DataTypeExtension {
  static constexpr bool IsSeparatedData(DataType type) {
    return type == DataType::SeparatedShared || type == DataType::SeparatedProfile;
  }
  static constexpr bool IsSharedData(DataType type) {
    return type == DataType::CommonShared || type == DataType::SeparatedShared;
  }
};

}  // namespace Tessel
