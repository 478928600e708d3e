/*
 * Checks how the window's texts reach the user: placeholders filled in, numbers grouped by locale,
 * and words taken from an installed translator. A table runs formats through texts::formatted
 * under a chosen default locale, and a second test installs a small translator and compares the
 * texts before and after its removal. The default locale and the list of installed translators
 * belong to the whole process, so each test has to put back what it changed.
 */
#include <string>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include "catalogue/UserTexts.h"
#include "ui/WindowTexts.h"
#include "ui/platform/Alert.h"

namespace fotolode::ui::testing {
namespace {

// Sets the locale the window writes numbers in for one test, and puts the one before back.
class InLocale {
 public:
  explicit InLocale(const QLocale& locale) { QLocale::setDefault(locale); }
  ~InLocale() { QLocale::setDefault(before_); }

 private:
  // Initialised before the constructor's body runs, so a default-constructed QLocale still holds
  // the old default when setDefault replaces it.
  QLocale before_;
};

struct FormattedCase {
  const char* name;
  QLocale::Language language;
  QLocale::Country country;
  std::string_view format;
  std::vector<LogArgument> arguments;
  QString expected;
};

class AFormattedText : public ::testing::TestWithParam<FormattedCase> {};

TEST_P(AFormattedText, FillsItsNumbersWithTheLocalesDigitGroupingAndItsTextsAsTheyAre) {
  const FormattedCase& c = GetParam();
  InLocale locale(QLocale(c.language, c.country));
  QString filled;
  // Each case writes its arguments out as a braced list, so a row can carry two at most; the
  // default branch reads exactly the first two.
  switch (c.arguments.size()) {
    case 0:
      filled = texts::formatted(c.format, {});
      break;
    case 1:
      filled = texts::formatted(c.format, {c.arguments[0]});
      break;
    default:
      filled = texts::formatted(c.format, {c.arguments[0], c.arguments[1]});
      break;
  }
  EXPECT_EQ(filled, c.expected);
}

// A placeholder left without an argument becomes nothing, so "%ld Photos" gives " Photos" with its
// leading space, and %% becomes one percent sign without using up an argument.
INSTANTIATE_TEST_SUITE_P(
    Table, AFormattedText,
    ::testing::Values(
        FormattedCase{"Photos", QLocale::English, QLocale::UnitedStates, texts::kPhotos, {30000}, "30,000 Photos"},
        FormattedCase{"Selected",
                      QLocale::English,
                      QLocale::UnitedStates,
                      texts::kSelectedOfPhotos,
                      {1234, 1000000},
                      "1,234 of 1,000,000 Photos Selected"},
        FormattedCase{"Small", QLocale::English, QLocale::UnitedStates, texts::kPhotos, {999}, "999 Photos"},
        FormattedCase{"German", QLocale::German, QLocale::Germany, texts::kPhotos, {30000}, "30.000 Photos"},
        FormattedCase{"Remaining",
                      QLocale::English,
                      QLocale::UnitedStates,
                      user_texts::kExportingRemaining,
                      {std::uint64_t{12345}},
                      "Exporting: 12,345 Photos Remaining"},
        // A text argument is never taken for a number, however many digits it holds.
        FormattedCase{"TextWithDigits",
                      QLocale::English,
                      QLocale::UnitedStates,
                      texts::kNoBackupsInFolderText,
                      {"/media/20240101"},
                      "/media/20240101 is not an iOS backup and holds none. Choose the folder of one backup, or the "
                      "folder that holds them."},
        FormattedCase{"Percent", QLocale::English, QLocale::UnitedStates, "100%% of %ld", {2000}, "100% of 2,000"},
        FormattedCase{"MissingArgument", QLocale::English, QLocale::UnitedStates, texts::kPhotos, {}, " Photos"}),
    [](const auto& p) { return std::string(p.param.name); });

// A translation of a few texts into French, as a translator's file would give them.
class AFewFrenchWords : public QTranslator {
 public:
  // The null string returned for an unknown text or a foreign context means no translation, on
  // which Qt falls back to the source text.
  QString translate(const char* context, const char* source, const char*, int) const override {
    if (QString::fromLatin1(context) != QLatin1String(texts::kContext)) return {};
    const QString text = QString::fromUtf8(source);
    if (text == QLatin1String("Loading...")) return QStringLiteral("Chargement…");
    if (text == QLatin1String("%ld Photos")) return QStringLiteral("%ld photos");
    if (text == QLatin1String("OK")) return QStringLiteral("D’accord");
    return {};
  }
  // A QTranslator that loaded no file calls itself empty, and installTranslator answers false for
  // an empty one.
  bool isEmpty() const override { return false; }
};

TEST(AWindowText, ReadsInTheTranslationInstalledAndAsWrittenWithoutOne) {
  InLocale locale(QLocale(QLocale::French, QLocale::France));
  AFewFrenchWords french;
  ASSERT_TRUE(QCoreApplication::installTranslator(&french));
  EXPECT_EQ(texts::toQt(texts::kLoading), "Chargement…");
  EXPECT_EQ(texts::formatted(texts::kPhotos, {30000}), QStringLiteral("30\u202F000 photos"));
  EXPECT_EQ(Alert::okText(), "D’accord");
  // Nobody translated these: they read exactly as written, the shared texts of the core too.
  EXPECT_EQ(texts::toQt(texts::kSelectABackup), "Select a Backup");
  EXPECT_EQ(texts::toQt(user_texts::kBackupIsEncrypted), "Backup is Encrypted");
  EXPECT_EQ(texts::toQt("A text added without its mark"), "A text added without its mark");
  QCoreApplication::removeTranslator(&french);
  EXPECT_EQ(texts::toQt(texts::kLoading), "Loading...");
}

}  // namespace
}  // namespace fotolode::ui::testing
