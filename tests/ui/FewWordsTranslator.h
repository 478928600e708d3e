#pragma once

#include <map>
#include <string>

#include <QCoreApplication>
#include <QTranslator>

#include "ui/WindowTexts.h"

namespace fotolode::ui::testing {

// A translation of a few texts, in the window's context only, as an installed .qm would give;
// installed while it lives.
class FewWordsTranslator final : public QTranslator {
 public:
  explicit FewWordsTranslator(std::map<std::string, QString> words) : words_(std::move(words)) {
    QCoreApplication::installTranslator(this);
  }
  ~FewWordsTranslator() override { QCoreApplication::removeTranslator(this); }

  QString translate(const char* context, const char* source, const char*, int) const override {
    if (QLatin1String(context) != QLatin1String(texts::kContext)) return {};
    auto found = words_.find(source);
    return found == words_.end() ? QString() : found->second;
  }
  bool isEmpty() const override { return false; }

 private:
  std::map<std::string, QString> words_;
};

}  // namespace fotolode::ui::testing
