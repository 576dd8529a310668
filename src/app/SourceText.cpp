// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SourceText.h"

#include <algorithm>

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

// The parts of an address after its scheme, as they stand, where they are there at all.
struct TAddressText {
  std::optional<std::string_view> user, password;
  std::string_view host;  // and port
  std::optional<std::string_view> database;
};

// The last "@" ends the account, so that a password may hold one.
TAddressText SplitAddress(std::string_view text) {
  TAddressText parts;
  const std::size_t at = text.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view account = text.substr(0, at);
    const std::size_t colon = account.find(':');
    parts.user = account.substr(0, colon);
    if (colon != std::string_view::npos) parts.password = account.substr(colon + 1);
    text.remove_prefix(at + 1);
  }
  const std::size_t slash = text.find('/');
  parts.host = text.substr(0, slash);
  if (slash != std::string_view::npos) parts.database = text.substr(slash + 1);
  return parts;
}

// One piece of key=value;key=value.
struct TKeyText {
  std::string_view whole;
  std::string_view name;                  // without blanks around it
  std::optional<std::string_view> value;  // there is none without a "="
};

std::vector<TKeyText> SplitKeys(std::string_view text) {
  std::vector<TKeyText> pieces;
  while (!text.empty()) {
    const std::size_t end = text.find(';');
    const std::string_view whole = text.substr(0, end);
    const std::size_t equals = whole.find('=');
    TKeyText piece = {whole, TrimView(whole.substr(0, equals)), {}};
    if (equals != std::string_view::npos) piece.value = whole.substr(equals + 1);
    pieces.push_back(piece);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return pieces;
}

template <class Fits>
bool AnyKey(Fits fits) {
  return std::ranges::any_of(EngineTable(), [&](const TEngineRow& row) { return std::ranges::any_of(row.keys, fits); });
}

bool IsKey(std::string_view name) {
  return AnyKey([&](const TEngineKey& key) { return SameText(key.name, name); });
}

// Words that name passwords in connection strings of all kinds, mistyped ones too.
constexpr std::string_view kSecretWords[] = {"pass", "pwd"};

bool NamesSecret(std::string_view name) {
  return std::ranges::any_of(kSecretWords, [&](std::string_view word) { return PosNoCase(word, name) != 0; }) ||
         AnyKey([&](const TEngineKey& key) { return key.kind == EKeyKind::Secret && SameText(key.name, name); });
}

// The name without what stands before it in the text of a source, as the engine or the address of a server.
std::string_view BareName(std::string_view name) {
  const std::size_t mark = name.find_last_of(":?&");
  return mark == std::string_view::npos ? name : TrimView(name.substr(mark + 1));
}

// Takes blanks off the beginning, percent-encoded ones too.
std::string_view WithoutBlanks(std::string_view text) {
  while (text.starts_with(' ') || text.starts_with("%20")) text.remove_prefix(text.front() == ' ' ? 1 : 3);
  return text;
}

// What stands after a password's name within a value, as in that of a connection string; empty without one.
std::string_view NestedSecret(std::string_view value) {
  for (const std::string_view word : kSecretWords)
    for (std::size_t at = PosNoCase(word, value); at != 0; at = PosNoCase(word, value, at + 1)) {
      std::string_view rest = value.substr(at - 1);
      rest = WithoutBlanks(rest.substr(std::min(rest.find_first_of(" =%"), rest.size())));
      for (const std::string_view equals : {"=", "%3D", "%3d"})
        if (rest.starts_with(equals)) return rest.substr(equals.size());
    }
  return {};
}

std::vector<std::string_view> SecretsOfKeys(std::string_view source) {
  std::vector<std::string_view> secrets;
  bool after_secret = false;
  for (const TKeyText& piece : SplitKeys(source)) {
    const std::string_view name = BareName(piece.name);
    after_secret = piece.value && NamesSecret(name) ? true : after_secret && !IsKey(name);
    if (!after_secret)
      secrets.push_back(NestedSecret(piece.value.value_or(std::string_view())));
    else
      secrets.push_back(piece.value && NamesSecret(name) ? *piece.value : piece.whole);
  }
  return secrets;
}

constexpr std::string_view kSchemeEnd = "://";

std::string_view SecretOfAddress(std::string_view address) {
  const TAddressText parts = SplitAddress(address);
  if (parts.user) return parts.password.value_or(std::string_view());
  const std::size_t colon = parts.host.find(':');  // who leaves out the host has the password in its place
  return colon == std::string_view::npos ? std::string_view() : parts.host.substr(colon + 1);
}

bool IsFileName(std::string_view text) {
  return std::ranges::any_of(std::initializer_list<std::string_view>{".sql", ".vlt", ".txt"},
                             [&](std::string_view ending) { return text.ends_with(ending); });
}

// Without a scheme an account may still be meant, as in "user:password@host", "user/password@host" and
// "mysql:user:password".
std::string_view SecretOfAccount(std::string_view source) {
  const std::size_t at = source.rfind('@');
  const std::size_t mark = source.find_first_of(":/");
  if (at == std::string_view::npos) {
    const std::size_t second = std::min(source.find(':', std::min(mark, source.size()) + 1), source.size());
    const bool meant = mark < second && source[mark] == ':' && !IsFileName(source) && source.find('=') > second;
    return meant && second < source.size() ? source.substr(second + 1) : std::string_view();
  }
  if (mark >= at || mark == 0) return {};
  if (source[mark] == '/' && (IsFileName(source) || source.find('/', mark + 1) < at)) return {};
  if (source[mark] == ':' && IsKey(BareName(SplitKeys(source).front().name))) return {};
  return source.substr(mark + 1, at - mark - 1);
}

// Host and port, the host with or without square brackets.
void ParseHost(std::string_view text, TServerAddress& address) {
  std::string_view port;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) RaiseAddress("The bracket of the address is not closed");
    address.server = text.substr(1, close - 1);
    port = text.substr(close + 1);
    if (!port.empty() && port.front() != ':') RaiseAddress("A port is missing after the bracket");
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

TServerAddress ParseServerAddress(std::string_view source, bool needs_user) {
  TServerAddress address;
  const TAddressText parts = SplitAddress(source.substr(kServerScheme.size()));
  if (!parts.database || parts.database->empty()) RaiseAddress("The database is missing");
  address.database = PercentDecoded(*parts.database);
  if (!parts.user && needs_user) RaiseAddress("The user is missing");
  address.username = PercentDecoded(parts.user.value_or(std::string_view()));
  if (parts.password) address.password = PercentDecoded(*parts.password);
  ParseHost(parts.host, address);
  return address;
}

std::optional<TEngineSource> ParseEngineSource(std::string_view source) {
  const std::size_t colon = source.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  TEngineSource result;
  result.engine = FindEngine(source.substr(0, colon));
  if (result.engine == nullptr) return std::nullopt;
  bool after_secret = false;
  for (const TKeyText& piece : SplitKeys(source.substr(colon + 1))) {
    if (!piece.value) {
      if (!piece.name.empty())
        RaiseError(Format("A key of \"%s\" has no value: write key=value;key=value", source.substr(0, colon)));
      continue;
    }
    const std::string name = LowerText(piece.name);
    result.values[name] = PercentDecoded(*piece.value);
    if (after_secret) result.doubtful.push_back(name);
    after_secret = after_secret || NamesSecret(name);
  }
  return result;
}

std::vector<TTextRange> SecretsOfSource(std::string_view source) {
  std::vector<std::string_view> secrets = SecretsOfKeys(source);
  const std::size_t scheme = source.find(kSchemeEnd);
  secrets.push_back(scheme == std::string_view::npos ? SecretOfAccount(source)
                                                     : SecretOfAddress(source.substr(scheme + kSchemeEnd.size())));
  std::vector<TTextRange> ranges;
  for (const std::string_view secret : secrets)
    if (!secret.empty()) ranges.push_back({static_cast<std::size_t>(secret.data() - source.data()), secret.size()});
  std::ranges::sort(ranges, {}, &TTextRange::start);
  return ranges;
}

std::string ShownSource(std::string_view source) {
  const bool words = source.find(' ') != std::string_view::npos;
  const bool plain = source.find_first_of("@=:;") == std::string_view::npos && !(words && NamesSecret(source));
  if (plain) return std::string(source);
  const auto* end = std::ranges::find_if_not(source, [](char c) {
    return (LowerChar(c) >= 'a' && LowerChar(c) <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
  return std::string(source.begin(), end) + "...";
}

}  // namespace velmora
