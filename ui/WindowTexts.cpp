/*
 * Fills a text's placeholders in one pass, with numbers and words drawn from separate lists.
 */
#include "ui/WindowTexts.h"

namespace fotolode::ui::texts {

QString formatted(std::string_view format, std::initializer_list<long> numbers, std::initializer_list<QString> words) {
  QString source = toQt(format);
  QString result;
  auto number = numbers.begin();
  auto word = words.begin();
  for (qsizetype i = 0; i < source.size(); ++i) {
    // With no number left, the placeholder stays as written: "%ld of %ld" given only 3 yields "3
    // of %ld".
    if (source.mid(i, 3) == QLatin1String("%ld") && number != numbers.end()) {
      result += QString::number(*number++);
      i += 2;
    } else if (source.mid(i, 2) == QLatin1String("%@") && word != words.end()) {
      result += *word++;
      i += 1;
    } else {
      result += source[i];
    }
  }
  return result;
}

}  // namespace fotolode::ui::texts
