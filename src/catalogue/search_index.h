#pragma once
// The per-load search index in CatalogueStore belongs to one exact item list.
#include "shell/app.h"

// Records that the index in app.catalogue_store was built for the current app.items.
void attach_search_index(PlayerApp& app);

// Whether app.items is still the list the index was built for; when not (a list assembled any
// other way), the rebuilds scan the items directly.
bool search_index_usable(const PlayerApp& app);
