#pragma once

// The texts of sources, taken apart. Messages name what is wrong and never show a password.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "persist/EngineTable.h"

namespace velmora {

// Decodes %XX. Raises for a "%" that two hexadecimal digits do not follow.
std::string PercentDecoded(std::string_view text);

struct TServerAddress {
  std::string server;
  int port = 0;  // none is given
  std::string database;
  std::string username;
  std::optional<std::string> password;
};

inline constexpr std::string_view kServerScheme = "mysql://";

// mysql://user[:password]@host[:port]/database; the host may be an IPv6 address in square brackets.
TServerAddress ParseServerAddress(std::string_view source);

struct TEngineSource {
  const TEngineRow* engine = nullptr;
  std::map<std::string, std::string> values;  // by key in lower case
};

// ENGINE:key=value;key=value with an engine's name, case ignored. Nothing when `source` does not begin with such a
// name.
std::optional<TEngineSource> ParseEngineSource(std::string_view source);

int ParsePort(std::string_view text);  // 1 to 65535; raises

}  // namespace velmora
