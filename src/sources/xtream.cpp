#include "sources/xtream.h"
#include "text/unicode_text.h"

#include "sources/jobs.h"
#include "sources/text.h"

namespace orbe {

namespace {

std::string_view host_part(std::string_view host) {
  host = unicode::trim(host);
  while (host.ends_with('/')) host.remove_suffix(1);
  return host;
}

}  // namespace

std::string xtream_export_address(std::string_view host, std::string_view user, std::string_view password) {
  // User names and passwords may hold &, #, %, + or spaces; encoded, they stay one parameter each.
  // Plain letters and digits come out unchanged, so existing entries keep their cache files.
  return std::string(host_part(host)) + "/get.php?username=" + sources::percent_encode(unicode::trim(user)) +
         "&password=" + sources::percent_encode(unicode::trim(password)) + "&type=m3u_plus&output=m3u8";
}

void connect_xtream(PlayerApp& app) {
  std::string name(unicode::trim(app.add_name));
  if (name.empty()) name = "Xtream VIP";

  std::string address;
  if (app.xtream_full_url_mode) {
    address = std::string(unicode::trim(app.xtream_full_url));
    if (!sources::has_web_scheme(address)) {
      app.add_error = "A URL deve começar com http:// ou https://";
      return;
    }
  } else {
    if (!sources::has_web_scheme(host_part(app.xtream_host))) {
      app.add_error = "O Host deve começar com http:// ou https://";
      return;
    }
    if (unicode::trim(app.xtream_user).empty() || unicode::trim(app.xtream_password).empty()) {
      app.add_error = "Usuário e senha são obrigatórios.";
      return;
    }
    address = xtream_export_address(app.xtream_host, app.xtream_user, app.xtream_password);
  }
  start_playlist_job(app, XtreamJob{std::move(address), std::move(name)});
}

}  // namespace orbe
