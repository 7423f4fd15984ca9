/*
 * Turns the lines of an HLS playlist into what the player needs: a quality label from a line's
 * attributes, and an address for a variant. An address with a scheme is kept, one from a
 * downloaded playlist is resolved against the source URL by the rules of RFC 3986, and any other
 * is taken as a path beside the playlist file. Resolving splits both texts into views, combines
 * the parts and joins them into a new string.
 */
#include "catalogue/hls.h"

#include <cstdint>

#include "platform/folders.h"

namespace orbe {

namespace {

// The attribute value after `key` up to the next comma (or the end of the line); nothing when
// the key does not occur.
std::optional<std::string_view> attribute(std::string_view line, std::string_view key) {
  const std::size_t at = line.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view value = line.substr(at + key.size());
  // Without a comma find gives npos, and substr then takes the rest of the line.
  return value.substr(0, value.find(','));
}

// An optional "+" and decimal digits only, within 64 bits; anything else reads as 0.
std::uint64_t read_bandwidth(std::string_view value) {
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  if (value.empty()) return 0;
  std::uint64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return 0;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, because n * 10 + digit would wrap around silently once it passed
    // 64 bits.
    if (n > (UINT64_MAX - digit) / 10) return 0;
    n = n * 10 + digit;
  }
  return n;
}

// The views point into the text that was split, which must outlive them. The flags tell an empty
// part from an absent one: "a?" has a query, "a" has none.
struct UriParts {
  std::string_view scheme;
  bool has_scheme = false;
  std::string_view authority;
  bool has_authority = false;
  std::string_view path;
  std::string_view query;
  bool has_query = false;
  std::string_view fragment;
  bool has_fragment = false;
};

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t scheme_length(std::string_view s) {
  if (s.empty() || !is_alpha(s[0])) return 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == ':') return i;
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

// The five components of RFC 3986 appendix B.
UriParts split_uri(std::string_view s) {
  UriParts u;
  if (const std::size_t n = scheme_length(s); n > 0) {
    u.has_scheme = true;
    u.scheme = s.substr(0, n);
    s.remove_prefix(n + 1);
  }
  if (s.substr(0, 2) == "//") {
    s.remove_prefix(2);
    const std::size_t end = s.find_first_of("/?#");
    u.has_authority = true;
    u.authority = s.substr(0, end);
    s = end == std::string_view::npos ? std::string_view{} : s.substr(end);
  }
  // The fragment is cut off before the query is looked for, since a question mark after the hash
  // belongs to the fragment: "a#b?c" has no query.
  const std::size_t hash = s.find('#');
  if (hash != std::string_view::npos) {
    u.has_fragment = true;
    u.fragment = s.substr(hash + 1);
    s = s.substr(0, hash);
  }
  const std::size_t question = s.find('?');
  if (question != std::string_view::npos) {
    u.has_query = true;
    u.query = s.substr(question + 1);
    s = s.substr(0, question);
  }
  u.path = s;
  return u;
}

// RFC 3986 section 5.2.4.
std::string remove_dot_segments(std::string_view in) {
  // Whole segments move from in to out, and "/../" takes the last one back. For "/a/b/../c", out
  // grows to "/a/b", shrinks to "/a" and ends as "/a/c".
  std::string out;
  while (!in.empty()) {
    if (in.substr(0, 3) == "../") {
      in.remove_prefix(3);
    } else if (in.substr(0, 2) == "./") {
      in.remove_prefix(2);
    } else if (in.substr(0, 3) == "/./") {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.substr(0, 4) == "/../" || in == "/..") {
      in = in.size() == 3 ? std::string_view("/") : in.substr(3);
      const std::size_t slash = out.rfind('/');
      out.erase(slash == std::string::npos ? 0 : slash);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      // A leading slash goes along with its segment. Searching from 0 there would find that same
      // slash, append nothing and never end the loop.
      const std::size_t next = in.find('/', in.front() == '/' ? 1 : 0);
      out.append(in.substr(0, next));
      in = next == std::string_view::npos ? std::string_view{} : in.substr(next);
    }
  }
  return out;
}

}  // namespace

std::string quality_label(std::string_view line) {
  std::string resolution(attribute(line, "RESOLUTION=").value_or(std::string_view{}));
  std::string bandwidth;
  // Whole division drops the remainder, so 1280500 reads "1280 kbps".
  if (auto value = attribute(line, "BANDWIDTH=")) bandwidth = std::to_string(read_bandwidth(*value) / 1000) + " kbps";
  if (resolution.empty()) return "Qualidade " + bandwidth;
  if (bandwidth.empty()) return "Qualidade " + resolution;
  return "Qualidade " + resolution + " (" + bandwidth + ")";
}

bool has_uri_scheme(std::string_view text) { return scheme_length(text) > 0; }

std::string resolve_reference(std::string_view base_text, std::string_view reference) {
  const UriParts base = split_uri(base_text);
  const UriParts ref = split_uri(reference);
  UriParts target;
  std::string path;  // target.path's storage
  if (ref.has_scheme) {
    target = ref;
    path = remove_dot_segments(ref.path);
  } else {
    target.has_scheme = base.has_scheme;
    target.scheme = base.scheme;
    if (ref.has_authority) {
      target.has_authority = true;
      target.authority = ref.authority;
      path = remove_dot_segments(ref.path);
      target.has_query = ref.has_query;
      target.query = ref.query;
    } else {
      target.has_authority = base.has_authority;
      target.authority = base.authority;
      if (ref.path.empty()) {
        path = base.path;
        target.has_query = ref.has_query || base.has_query;
        target.query = ref.has_query ? ref.query : base.query;
      } else {
        if (ref.path.front() == '/') {
          path = remove_dot_segments(ref.path);
        } else {
          // Merge (section 5.2.3): the base path up to its last slash, then the reference.
          std::string merged;
          if (base.has_authority && base.path.empty()) {
            merged = "/";
          } else {
            const std::size_t slash = base.path.rfind('/');
            if (slash != std::string_view::npos) merged = base.path.substr(0, slash + 1);
          }
          merged.append(ref.path);
          // For base path "/live/x/index.m3u8" and "../v.m3u8", the merged "/live/x/../v.m3u8"
          // becomes "/live/v.m3u8".
          path = remove_dot_segments(merged);
        }
        target.has_query = ref.has_query;
        target.query = ref.query;
      }
    }
    // The base's fragment is never carried over.
    target.has_fragment = ref.has_fragment;
    target.fragment = ref.fragment;
  }

  // Section 5.3.
  std::string out;
  if (target.has_scheme) out.append(target.scheme).push_back(':');
  if (target.has_authority) out.append("//").append(target.authority);
  out.append(path);
  if (target.has_query) out.append("?").append(target.query);
  if (target.has_fragment) out.append("#").append(target.fragment);
  return out;
}

std::string variant_address(std::string_view line, const std::filesystem::path& playlist,
                            const std::optional<std::string>& source_url) {
  if (has_uri_scheme(line)) return std::string(line);
  // An empty source address counts as none, and the line is then read as a file path.
  if (source_url && !source_url->empty()) return resolve_reference(*source_url, line);
  const std::filesystem::path variant = platform::text_to_path(line);
  if (variant.is_absolute()) return std::string(line);
  return platform::path_to_text(playlist.parent_path() / variant);
}

}  // namespace orbe
