#pragma once
// Kind and category of an entry from its group title, without copying the category.
#include <string_view>

#include "state/media.h"

namespace orbe {

struct GroupClass {
  MediaKind kind = MediaKind::Channel;
  // A part of the group title given, or the fixed text "Geral" (static storage).
  std::string_view category;
};

GroupClass classify_group_view(std::string_view group);

}  // namespace orbe
