#pragma once
// The one message a background playlist job sends, and the channel that carries it.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace orbe {

struct Loaded {
  std::string name;
  std::filesystem::path path;
  std::optional<std::string> url;
};
struct Failed {
  std::string message;
};
using LoadOutcome = std::variant<Loaded, Failed>;

struct JobChannel;  // defined in sources/jobs.cpp

// The receiving end of a job's channel; dropping it makes the job's send go nowhere.
struct JobReceiver {
  std::shared_ptr<JobChannel> channel;
  // A refresh from the top bar reports on the status line: while it runs, `status` followed by
  // the bytes received so far; its failure there too.
  bool refresh = false;
  std::string status;
};

}  // namespace orbe
