// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The texts of sources, taken apart. Messages name what is wrong and never show a password.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// mysql://user[:password]@host[:port]/database; the host may be an IPv6 address in square brackets. Without
// `needs_user` the user may be left out, with the "@".
TServerAddress ParseServerAddress(std::string_view source, bool needs_user = true);

struct TEngineSource {
  const TEngineRow* engine = nullptr;
  std::map<std::string, std::string> values;  // by key in lower case
  std::vector<std::string> doubtful;          // keys of them that may be the rest of a secret before them
};

// ENGINE:key=value;key=value with an engine's name, case ignored. Nothing when `source` does not begin with such a
// name.
std::optional<TEngineSource> ParseEngineSource(std::string_view source);

struct TTextRange {
  std::size_t start;
  std::size_t length;
};

// Where passwords stand in a source, whether it is one or was only meant to be: after the user of an address, in the
// values of keys that hold secrets and in what seems to follow such a value. Rather too much than too little. In the
// order of their beginnings; one may stand within another.
std::vector<TTextRange> SecretsOfSource(std::string_view source);

// As much of a text that is no source as can be shown: where a password may stand in it, the word it begins with.
std::string ShownSource(std::string_view source);

int ParsePort(std::string_view text);  // 1 to 65535; raises

}  // namespace velmora
