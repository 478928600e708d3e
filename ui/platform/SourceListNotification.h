#pragma once

#include <string>
#include <string_view>

#include <QVariantMap>

namespace fotolode::ui {

class SourceListView;

// A notification a source list sends to its delegate: its name, the view, and what it carries.
struct SourceListNotification {
  std::string name;
  SourceListView* sender = nullptr;
  QVariantMap userInfo;
};

inline constexpr std::string_view kSourceListSelectionDidChange = "SourceListSelectionDidChange";
inline constexpr std::string_view kSourceListDeleteKeyPressedOnRows = "SourceListDeleteKeyPressedOnRows";

}  // namespace fotolode::ui
