#pragma once

namespace fotolode::ui {

// An item of a source list is whatever object its data source hands out; the view never looks
// inside it, it only passes it back when it asks about that row.
using SourceListItem = void*;

}  // namespace fotolode::ui
