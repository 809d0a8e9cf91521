#include "Fuzz.h"
#include "persistence/IDataSerializer.h"

// Both record file shapes: "Common" (a list) and a separated file (one record). The data system
// catches every failure of a file as that file being unreadable.
TESSEL_FUZZ_TARGET(std::exception, {
  Tessel::JsonDataSerializer serializer;
  try {
    for (const auto& record : serializer.DeserializeList(text)) (void)serializer.Serialize(*record);
  } catch (const std::exception&) {
  }
  if (auto record = serializer.Deserialize(text)) (void)serializer.Serialize(*record);
})
