#include "sources/registry.h"
#include "text/unicode_text.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <unordered_map>
#include <utility>
#include <variant>

#include "catalogue/catalogue.h"
#include "platform/clock.h"
#include "platform/data_protection.h"
#include "platform/durable_file.h"
#include "platform/folders.h"
#include "platform/private_files.h"
#include "platform/process.h"
#include "platform/run_lock.h"
#include "sources/cache.h"
#include "sources/leftovers.h"
#include "sources/text.h"

namespace orbe {

namespace {

constexpr const char* kFileName = "playlists.txt";
constexpr const char* kLockFileName = "playlists.lock";

// The registry's lock, held from construction to destruction (waited for; without a lock file
// that can be opened the caller goes on unlocked).
struct RegistryLock {
  platform::FileLock lock;
  explicit RegistryLock(const std::filesystem::path& registry)
      : lock(platform::take_lock(registry.parent_path() / kLockFileName)) {}
  ~RegistryLock() { platform::release_lock(lock); }
  RegistryLock(const RegistryLock&) = delete;
  RegistryLock& operator=(const RegistryLock&) = delete;
};

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// ---- Base64 (standard alphabet, padded)

std::string base64_encode(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    const std::uint32_t n = (std::uint32_t{bytes[at]} << 16) | (std::uint32_t{bytes[at + 1]} << 8) | bytes[at + 2];
    out.push_back(kBase64Alphabet[(n >> 18) & 63]);
    out.push_back(kBase64Alphabet[(n >> 12) & 63]);
    out.push_back(kBase64Alphabet[(n >> 6) & 63]);
    out.push_back(kBase64Alphabet[n & 63]);
  }
  const std::size_t rest = bytes.size() - at;
  if (rest > 0) {
    std::uint32_t n = std::uint32_t{bytes[at]} << 16;
    if (rest == 2) n |= std::uint32_t{bytes[at + 1]} << 8;
    out.push_back(kBase64Alphabet[(n >> 18) & 63]);
    out.push_back(kBase64Alphabet[(n >> 12) & 63]);
    out.push_back(rest == 2 ? kBase64Alphabet[(n >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    const int pad = last ? (text[at + 3] == '=') + (text[at + 2] == '=') : 0;
    if (pad == 1 && text[at + 2] == '=') return std::nullopt;  // "x=y=" is not Base64
    std::uint32_t n = 0;
    for (int k = 0; k < 4 - pad; ++k) {
      const int v = base64_value(text[at + static_cast<std::size_t>(k)]);
      if (v < 0) return std::nullopt;
      n |= static_cast<std::uint32_t>(v) << (18 - 6 * k);
    }
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(n));
  }
  return out;
}

// ---- The url field

// Where the Linux protection keeps its key: the registry's own folder.
std::filesystem::path key_folder() {
  auto folder = registry_file_path().parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

std::optional<std::string> protect_url(const std::string& url, const std::filesystem::path& keys) {
  const auto sealed = platform::protect_bytes(std::vector<std::uint8_t>(url.begin(), url.end()), keys);
  if (!sealed) return std::nullopt;
  return platform::protection_marker() + base64_encode(*sealed);
}

bool is_sealed_field(std::string_view field) {
  for (const std::string_view marker : platform::kProtectionMarkers)
    if (field.starts_with(marker)) return true;
  return false;
}

// A trimmed, non-empty third field: protected (our marker, then Base64), or a plain address
// written by an older version. A field protected by another platform's scheme cannot be opened.
std::optional<std::string> read_url_field(std::string_view field, const std::filesystem::path& keys) {
  const std::string_view marker = platform::protection_marker();
  if (!field.starts_with(marker)) {
    if (is_sealed_field(field)) return std::nullopt;
    return std::string(field);
  }
  const auto sealed = base64_decode(field.substr(marker.size()));
  if (!sealed) return std::nullopt;
  const auto plain = platform::unprotect_bytes(*sealed, keys);
  if (!plain) return std::nullopt;
  std::string url(plain->begin(), plain->end());
  if (!unicode::is_valid_utf8(url)) return std::nullopt;
  return url;
}

// ---- The file

// Lines that are not valid UTF-8 are skipped and counted in *unreadable_lines; the others load.
// Fields found in `known` (sealed form to address, from entries read before) are not opened again.
using KnownFields = std::unordered_map<std::string_view, const std::optional<std::string>*>;
std::vector<PlaylistEntry> parse_registry(std::string_view text, const std::filesystem::path& keys,
                                          std::size_t* unreadable_lines = nullptr, const KnownFields* known = nullptr) {
  std::vector<PlaylistEntry> entries;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at = end == std::string_view::npos ? text.size() : end + 1;
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (!unicode::is_valid_utf8(line)) {
      if (unreadable_lines != nullptr) ++*unreadable_lines;
      continue;
    }

    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    for (;;) {
      const std::size_t bar = line.find('|', from);
      pieces.push_back(line.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from));
      if (bar == std::string_view::npos) break;
      from = bar + 1;
    }
    if (pieces.size() < 2) continue;

    PlaylistEntry entry;
    entry.name = std::string(unicode::trim(pieces[0]));
    entry.path = std::string(unicode::trim(pieces[1]));
    if (pieces.size() >= 3) {
      const std::string_view field = unicode::trim(pieces[2]);
      if (!field.empty()) {
        const auto seen = known != nullptr ? known->find(field) : KnownFields::const_iterator{};
        if (known != nullptr && seen != known->end())
          entry.url = *seen->second;
        else
          entry.url = read_url_field(field, keys);
        // Kept as it stands: written back unchanged, also when it cannot be opened here.
        if (is_sealed_field(field)) entry.sealed_url = std::string(field);
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The file's text, or the entry whose address could not be protected: an address is never
// written in plain text, and never left out either.
std::variant<std::string, const PlaylistEntry*> serialise_registry(const std::vector<PlaylistEntry>& entries,
                                                                   const std::filesystem::path& keys) {
  std::string text;
  for (const PlaylistEntry& entry : entries) {
    text += registry_safe_name(entry.name);
    text += '|';
    text += entry.path;
    if (!entry.sealed_url.empty()) {
      // The protected form read from the file or made when the address was added; one that
      // could not be opened here is kept exactly as it was.
      text += '|';
      text += entry.sealed_url;
    } else if (entry.url) {
      auto field = protect_url(*entry.url, keys);
      if (!field) return &entry;
      text += '|';
      text += *field;
    }
    text += '\n';
  }
  return text;
}

enum class FileRead { Missing, Unreadable, Read };

FileRead read_whole_file(const std::filesystem::path& path, std::string& out) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return FileRead::Missing;
  if (ec || !std::filesystem::is_regular_file(status)) return FileRead::Unreadable;
  std::ifstream in(path, std::ios::binary);
  if (!in) return FileRead::Unreadable;
  out.clear();
  char buffer[16384];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) out.append(buffer, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return FileRead::Unreadable;
  return FileRead::Read;
}

std::string timestamp_now() {
  const std::tm local = platform::local_time_now();
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// A file we cannot read as UTF-8 may be the user's own work: it is moved aside, never written
// over. False when it is still in the way.
// The new name of the file, moved aside beside itself; nothing when it could not be moved.
std::optional<std::filesystem::path> move_aside(const std::filesystem::path& path) {
  const std::string base = platform::path_to_text(path.filename()) + ".unreadable-" + timestamp_now();
  for (int n = 0; n < 100; ++n) {
    const auto target = path.parent_path() / platform::text_to_path(n == 0 ? base : base + "-" + std::to_string(n));
    std::error_code ec;
    if (std::filesystem::exists(target, ec) || ec) continue;
    std::filesystem::rename(path, target, ec);
    if (ec) return std::nullopt;
    return target;
  }
  return std::nullopt;
}

bool set_aside_unreadable(const std::filesystem::path& path) {
  std::string bytes;
  const FileRead read = read_whole_file(path, bytes);
  if (read == FileRead::Missing || (read == FileRead::Read && unicode::is_valid_utf8(bytes))) return true;
  return move_aside(path).has_value();
}

// A registry kept elsewhere through a symbolic link (a dotfiles folder): the file the links end at
// is what gets replaced, beside itself, and the links stay.
std::filesystem::path file_behind_links(std::filesystem::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(path, ec) || ec) return path;
    auto target = std::filesystem::read_symlink(path, ec);
    if (ec) return path;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

std::size_t position_of(const std::vector<PlaylistEntry>& entries, std::string_view path) {
  std::size_t at = 0;
  while (at < entries.size() && entries[at].path != path) ++at;
  return at;
}

void load_entry(PlayerApp& app, std::size_t index) {
  const PlaylistEntry& entry = app.playlists[index];
  // Copies: the load may not keep references into the registry.
  const std::filesystem::path path = platform::text_to_path(entry.path);
  const std::optional<std::string> url = entry.url;
  load_playlist_file(app, path, url);
}

}  // namespace

std::string registry_safe_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    if (c == '|')
      out += "\xC2\xA6";  // ¦
    else if (c == '\r' || c == '\n')
      out.push_back(' ');
    else
      out.push_back(c);
  }
  return out;
}

std::filesystem::path registry_file_path() {
  const auto folder = data_folder();
  return folder.empty() ? std::filesystem::path(kFileName) : folder / kFileName;
}

std::vector<PlaylistEntry> load_registry() { return open_registry(false).entries; }

RegistryOpening open_registry(bool at_start_up) {
  RegistryOpening opening;
  std::vector<std::string> notices;

  if (at_start_up) {
    // Whatever an earlier version or another umask left open to other users is closed now (the
    // folder is looked at before anything here makes it private, so that it is counted too).
    const auto roaming = platform::roaming_data_folder();
    const auto folder = roaming ? *roaming / "orbe-app" : std::filesystem::path();
    bool key_was_open = false;
    std::size_t others_open = 0;
    if (!folder.empty())
      for (const auto& widened : platform::tighten_private_tree(folder)) {
        if (widened.filename() == "secret.key")
          key_was_open = true;
        else
          ++others_open;
      }
    if (key_was_open)
      notices.push_back("A chave secret.key podia ser lida por outros usuários: agora só você pode lê-la (0600).");
    if (others_open > 0)
      notices.push_back(
          std::to_string(others_open) +
          " arquivo(s) ou pasta(s) de orbe-app podiam ser lidos por outros usuários e agora são só seus.");

    // This run's lock first, then whatever runs that died left behind (never a live run's files).
    begin_run();
    remove_leftovers();
  }
  const auto keys = key_folder();
  if (at_start_up) {
    // A key that cannot be used is never written over: it is set aside and a new one made.
    const platform::KeyCheck key = platform::check_protection_key(keys);
    if (key.state == platform::KeyCheck::State::Unusable) {
      const auto aside = platform::set_aside_protection_key(keys);
      if (aside && platform::ensure_protection_key(keys))
        notices.push_back("A chave secret.key estava danificada (" + key.problem + "): foi guardada como " +
                          platform::path_to_text(aside->filename()) + " e uma nova chave foi criada.");
      else if (aside)
        notices.push_back("A chave secret.key estava danificada (" + key.problem + "): foi guardada como " +
                          platform::path_to_text(aside->filename()) +
                          ", mas uma nova chave não pôde ser criada: nenhuma lista com endereço pode ser adicionada.");
      else
        notices.push_back("A chave secret.key está danificada (" + key.problem +
                          ") e não pôde ser posta de lado: nenhuma lista com endereço pode ser adicionada até que "
                          "ela seja reparada ou removida.");
    }
  }

  const auto path = registry_file_path();
  // Read under the registry's lock, as every change is: another window's save replaces the file,
  // and on Windows a reader that holds it open makes that replacement fail.
  const RegistryLock lock(path);
  std::string text;
  if (read_whole_file(path, text) == FileRead::Read) {
    std::size_t unreadable_lines = 0;
    opening.entries = parse_registry(text, keys, &unreadable_lines);
    if (unreadable_lines > 0 && at_start_up) {
      // The readable lines load; the file itself, which may be the user's own work, is kept aside.
      const auto aside = move_aside(file_behind_links(path));
      if (aside) {
        const auto failure = save_registry(opening.entries);
        notices.push_back("O registro tinha " + std::to_string(unreadable_lines) +
                          " linha(s) que não são texto UTF-8 e foram ignoradas; o arquivo original foi guardado em " +
                          platform::path_to_text(*aside) + ".");
        if (failure) notices.push_back(*failure);
      } else {
        notices.push_back("O registro tem " + std::to_string(unreadable_lines) +
                          " linha(s) que não são texto UTF-8 e foram ignoradas; o arquivo não pôde ser posto de "
                          "lado e não será sobrescrito.");
      }
    }
  }

  std::string needing;
  for (const PlaylistEntry& entry : opening.entries)
    if (!entry.url && !entry.sealed_url.empty()) needing += (needing.empty() ? "'" : ", '") + entry.name + "'";
  if (!needing.empty())
    notices.push_back("Os endereços de " + needing +
                      " não puderam ser abertos com a chave atual e foram mantidos como estavam; adicione essas "
                      "listas de novo para poder atualizá-las.");

  for (const auto& notice : notices) opening.notice += (opening.notice.empty() ? "" : " ") + notice;
  if (!opening.entries.empty()) return opening;

  // First run: a list left in the user's downloads by the installer.
  const auto profile = platform::user_profile_folder();
  if (!profile) return opening;
  const auto seed = *profile / "Downloads" / kSeedFolder / "iptv-master.m3u";
  std::error_code ec;
  const auto status = std::filesystem::status(seed, ec);
  if (ec || !std::filesystem::exists(status)) return opening;
  opening.entries.push_back(PlaylistEntry{"Lista Principal", platform::path_to_text(seed), std::nullopt, {}});
  if (auto failure = save_registry(opening.entries)) opening.notice += (opening.notice.empty() ? "" : " ") + *failure;
  return opening;
}

std::optional<std::string> save_registry(const std::vector<PlaylistEntry>& entries) {
  const auto path = file_behind_links(registry_file_path());
  constexpr std::string_view kNotSaved = "O registro de listas não foi salvo: ";
  if (!set_aside_unreadable(path))
    return std::string(kNotSaved) +
           "o arquivo atual tem linhas que não são texto UTF-8 e não pôde ser posto de lado, e não será sobrescrito.";
  auto text = serialise_registry(entries, key_folder());
  if (auto* entry = std::get_if<const PlaylistEntry*>(&text))
    return "O registro de listas não foi salvo: o endereço de '" + (*entry)->name +
           "' não pôde ser protegido com a chave secret.key, e um endereço nunca é gravado sem proteção.";
  // A complete new file replaces the old one in one step: a crash leaves one or the other.
  const auto temp = path.parent_path() / platform::text_to_path(std::string(kFileName) + ".tmp-" + unique_suffix());
  std::error_code ec;
  // Private (0600) from its creation: the file holds the sealed addresses.
  if (!platform::write_file_durably(temp, std::get<std::string>(text))) {
    std::filesystem::remove(temp, ec);
    return std::string(kNotSaved) + "não foi possível gravar em " + platform::path_to_text(path.parent_path()) + ".";
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    const std::string reason = platform::os_error_description(ec.value());
    std::filesystem::remove(temp, ec);
    return std::string(kNotSaved) + platform::path_to_text(path) + " não pôde ser substituído: " + reason + ".";
  }
  platform::sync_folder(path.parent_path());
  return std::nullopt;
}

namespace {

// Every change is made to the registry as it is on disk at that moment, under the registry's lock,
// and the result becomes `playlists`: two Orbe windows open at once never undo each other's
// additions, renames or removals (each used to write back the list it had read at start).
template <typename Change>
std::optional<std::string> change_registry(PlayerApp& app, Change&& change) {
  const auto path = registry_file_path();
  const RegistryLock lock(path);
  std::vector<PlaylistEntry> entries;
  std::string text;
  // Without a readable file (removed meanwhile, or never written) what this window has is the base.
  if (read_whole_file(path, text) == FileRead::Read) {
    // The fields this window already opened are not opened again: a change stays cheap with a
    // registry of many remote lists.
    KnownFields known;
    for (const PlaylistEntry& entry : app.playlists)
      if (!entry.sealed_url.empty()) known.emplace(entry.sealed_url, &entry.url);
    entries = parse_registry(text, key_folder(), nullptr, &known);
  } else
    entries = app.playlists;
  change(entries);
  auto failure = save_registry(entries);
  app.playlists = std::move(entries);
  return failure;
}

}  // namespace

std::optional<std::string> unrepresentable_path_message(std::string_view path_text) {
  if (path_text.find_first_of("|\r\n") == std::string_view::npos) return std::nullopt;
  return "O caminho '" + registry_safe_name(path_text) +
         "' contém '|' ou uma quebra de linha, que o registro de listas não consegue guardar: renomeie o "
         "arquivo ou a pasta e adicione a lista de novo.";
}

bool add_or_update_playlist(PlayerApp& app, std::string name, std::filesystem::path path,
                            std::optional<std::string> url) {
  std::string safe_name = registry_safe_name(name);
  std::string path_text = platform::path_to_text(path);
  // Refused rather than turned into a broken entry after the next start.
  if (auto message = unrepresentable_path_message(path_text)) {
    app.add_error = *message;
    app.status_text = std::move(*message);
    return false;
  }
  // The address is protected before anything changes: one that cannot be is never saved in
  // plain text nor silently dropped; the addition fails instead.
  std::string sealed;
  if (url) {
    auto field = protect_url(*url, key_folder());
    if (!field) {
      app.add_error =
          "A lista não foi adicionada: o endereço não pôde ser protegido com a chave secret.key "
          "(veja a mensagem do início), e um endereço nunca é gravado sem proteção.";
      app.status_text = *app.add_error;
      return false;
    }
    sealed = std::move(*field);
  }
  std::size_t index = 0;
  const auto failure = change_registry(app, [&](std::vector<PlaylistEntry>& entries) {
    index = position_of(entries, path_text);
    if (index < entries.size()) {
      entries[index].name = std::move(safe_name);
      entries[index].url = std::move(url);
      entries[index].sealed_url = std::move(sealed);
    } else {
      entries.push_back(PlaylistEntry{std::move(safe_name), path_text, std::move(url), std::move(sealed)});
    }
  });
  app.selected_playlist = index;
  load_entry(app, index);
  if (failure) app.status_text = *failure;
  return true;
}

void rename_playlist(PlayerApp& app, std::string new_name) {
  if (!app.selected_playlist || *app.selected_playlist >= app.playlists.size()) return;
  const std::string_view trimmed = unicode::trim(new_name);
  if (trimmed.empty()) return;
  const std::string path = app.playlists[*app.selected_playlist].path;
  std::string name = registry_safe_name(trimmed);
  // Removed meanwhile by another window: that removal stands, and nothing is renamed.
  const auto failure = change_registry(app, [&](std::vector<PlaylistEntry>& entries) {
    const std::size_t at = position_of(entries, path);
    if (at < entries.size()) entries[at].name = std::move(name);
  });
  const std::size_t at = position_of(app.playlists, path);
  if (at < app.playlists.size())
    app.selected_playlist = at;
  else
    app.selected_playlist.reset();
  if (failure) app.status_text = *failure;
}

void remove_playlist(PlayerApp& app) {
  if (!app.selected_playlist || *app.selected_playlist >= app.playlists.size()) return;
  const std::string path = app.playlists[*app.selected_playlist].path;
  std::size_t index = *app.selected_playlist;
  const auto failure = change_registry(app, [&](std::vector<PlaylistEntry>& entries) {
    index = std::min(position_of(entries, path), entries.size());
    if (index < entries.size()) entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
  });
  if (app.playlists.empty()) {
    app.selected_playlist.reset();
    clear_catalogue(app);
    app.status_text = failure.value_or("Nenhuma lista configurada.");
    return;
  }
  const std::size_t next = std::min(index, app.playlists.size() - 1);
  app.selected_playlist = next;
  load_entry(app, next);
  if (failure) app.status_text = *failure;
}

void select_playlist(PlayerApp& app, std::size_t index) {
  if (index >= app.playlists.size()) return;
  app.selected_playlist = index;
  load_entry(app, index);
}

}  // namespace orbe
