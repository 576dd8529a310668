#include "app/SourceText.h"

#include "util/Errors.h"
#include "util/Format.h"
#include "util/Text.h"

namespace velmora {

namespace {

constexpr char kAddressForm[] = "mysql://USER[:PASSWORD]@HOST[:PORT]/DATABASE";
constexpr int kHighestPort = 65535;

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char letter = LowerChar(c);
  if (letter >= 'a' && letter <= 'f') return letter - 'a' + 10;
  return std::nullopt;
}

[[noreturn]] void RaiseAddress(const std::string& fault) {
  RaiseError(fault + "; a server is given as " + kAddressForm);
}

// Host and port, the host with or without square brackets.
void ParseHost(std::string_view text, TServerAddress& address) {
  std::string_view port;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) RaiseAddress("The bracket of the address is not closed");
    address.server = text.substr(1, close - 1);
    port = text.substr(close + 1);
    if (!port.empty() && port.front() != ':') RaiseAddress("A port is missing behind the bracket");
  } else {
    const std::size_t colon = text.find(':');
    address.server = PercentDecoded(text.substr(0, colon));
    port = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
  }
  if (!port.empty()) address.port = ParsePort(port.substr(1));
}

}  // namespace

std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    const bool room = i + 2 < text.size();
    const std::optional<int> high = room ? HexDigit(text[i + 1]) : std::nullopt;
    const std::optional<int> low = room ? HexDigit(text[i + 2]) : std::nullopt;
    if (!high || !low) RaiseError("A \"%\" must be followed by two hexadecimal digits (\"%25\" is the sign itself)");
    decoded += static_cast<char>(*high * 16 + *low);
    i += 2;
  }
  return decoded;
}

int ParsePort(std::string_view text) {
  const std::optional<std::int64_t> port = TryStrToInt(text);
  if (!port || *port < 1 || *port > kHighestPort)
    RaiseError(Format("\"%s\" is no port: it must be a number from 1 to 65535", text));
  return static_cast<int>(*port);
}

TServerAddress ParseServerAddress(std::string_view source) {
  TServerAddress address;
  std::string_view rest = source.substr(kServerScheme.size());
  const std::size_t slash = rest.find('/', rest.rfind('@') == std::string_view::npos ? 0 : rest.rfind('@'));
  if (slash == std::string_view::npos || slash + 1 == rest.size()) RaiseAddress("The database is missing");
  address.database = PercentDecoded(rest.substr(slash + 1));
  rest = rest.substr(0, slash);
  const std::size_t at = rest.rfind('@');
  if (at == std::string_view::npos) RaiseAddress("The user is missing");
  const std::string_view account = rest.substr(0, at);
  const std::size_t colon = account.find(':');
  address.username = PercentDecoded(account.substr(0, colon));
  if (colon != std::string_view::npos) address.password = PercentDecoded(account.substr(colon + 1));
  ParseHost(rest.substr(at + 1), address);
  return address;
}

std::optional<TEngineSource> ParseEngineSource(std::string_view source) {
  const std::size_t colon = source.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  TEngineSource result;
  result.engine = FindEngine(source.substr(0, colon));
  if (result.engine == nullptr) return std::nullopt;
  std::string_view rest = source.substr(colon + 1);
  while (!rest.empty()) {
    const std::size_t end = rest.find(';');
    const std::string_view pair = rest.substr(0, end);
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) {
      if (!Trim(pair).empty())
        RaiseError(Format("A key of \"%s\" has no value: write key=value;key=value", source.substr(0, colon)));
    } else {
      result.values[LowerText(Trim(pair.substr(0, equals)))] = PercentDecoded(pair.substr(equals + 1));
    }
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return result;
}

}  // namespace velmora
