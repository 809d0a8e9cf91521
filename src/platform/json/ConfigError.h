#pragma once

#include <stdexcept>

namespace Platform::Json {

// A configuration file that cannot be used; the message names the file, the field and what was expected.
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace Platform::Json
