#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct TTextRange {
  std::size_t start;
  std::size_t length;
};

// Where passwords stand in a text: behind the user of an address (scheme://user:PASSWORD@...), and behind "password=".
// Nothing else is known of the text, so that mistyped sources lose theirs too. In the order of their beginnings.
std::vector<TTextRange> SecretsIn(std::string_view text);

std::string WithoutSecrets(std::string_view text);  // "***" in place of each

}  // namespace velmora
