#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "catalogue/CatalogueMessages.h"
#include "catalogue/UserTexts.h"
#include "formats/FormatMessages.h"
#include "items/ItemMessages.h"
#include "ui/WindowTexts.h"
#include "ui/platform/Alert.h"
#include "ui/platform/ExportPanel.h"
#include "ui/thumbnails/GridTexts.h"

namespace fotolode::ui::testing {
namespace {

// The texts of each context in the template the build wrote.
std::map<QString, std::set<QString>> readTemplate() {
  std::map<QString, std::set<QString>> contexts;
  QFile file(QStringLiteral(FOTOLODE_TRANSLATION_TEMPLATE));
  if (!file.open(QIODevice::ReadOnly)) return contexts;
  QXmlStreamReader xml(&file);
  QString context;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("name")) context = xml.readElementText();
    else if (xml.name() == QLatin1String("source")) contexts[context].insert(xml.readElementText());
  }
  return contexts;
}

struct TemplateCase {
  const char* name;
  const char* context;
  QString text;
};

class TheTranslationTemplate : public ::testing::TestWithParam<TemplateCase> {
 protected:
  static void SetUpTestSuite() { contexts_ = new std::map<QString, std::set<QString>>(readTemplate()); }
  static void TearDownTestSuite() { delete contexts_; }
  static std::map<QString, std::set<QString>>* contexts_;
};
std::map<QString, std::set<QString>>* TheTranslationTemplate::contexts_ = nullptr;

TEST_P(TheTranslationTemplate, HoldsTheTextForTheTranslators) {
  ASSERT_FALSE(contexts_->empty()) << "no template at " << FOTOLODE_TRANSLATION_TEMPLATE;
  const auto& texts = (*contexts_)[QString::fromLatin1(GetParam().context)];
  EXPECT_TRUE(texts.count(GetParam().text)) << GetParam().text.toStdString();
}

QString text(std::string_view value) {
  return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

INSTANTIATE_TEST_SUITE_P(KeyTexts, TheTranslationTemplate,
                         ::testing::Values(
                             // The window's own, marked where they are written.
                             TemplateCase{"Loading", "Fotolode", text(texts::kLoading)},
                             TemplateCase{"SelectedOfPhotos", "Fotolode", text(texts::kSelectedOfPhotos)},
                             TemplateCase{"FolderUnavailable", "Fotolode", text(texts::kFolderUnavailable)},
                             TemplateCase{"PasswordPrompt", "Fotolode", text(texts::kPasswordPrompt)},
                             TemplateCase{"AboutLicence", "Fotolode", text(texts::kAboutLicence)},
                             TemplateCase{"Ok", "Fotolode", QString::fromLatin1(Alert::kOk)},
                             TemplateCase{"ExportPanel", "Fotolode", QString::fromLatin1(ExportPanel::kTitle)},
                             // The core's, lifted out of a header that cannot mark them, long ones joined whole.
                             TemplateCase{"BackupIsEncrypted", "Fotolode", text(user_texts::kBackupIsEncrypted)},
                             TemplateCase{"NoBackupsText", "Fotolode", text(user_texts::kNoBackupsText)},
                             TemplateCase{"EncryptedText", "Fotolode", text(user_texts::kEncryptedText)},
                             TemplateCase{"ExportingRemaining", "Fotolode", text(user_texts::kExportingRemaining)},
                             // The core's, marked where they are written, that reach the window as a
                             // constant with its arguments: a load's outcome and an export's reasons.
                             TemplateCase{"CatalogueDamaged", "Fotolode", text(format_messages::kCatalogueDamaged)},
                             TemplateCase{"CatalogueTruncated", "Fotolode", text(format_messages::kTruncated)},
                             TemplateCase{"OutcomeAboutFile", "Fotolode", text(format_messages::kOutcomeAboutFile)},
                             TemplateCase{"NoDataFor", "Fotolode", text(item_messages::kNoDataFor)},
                             TemplateCase{"NotAFileName", "Fotolode", text(item_messages::kNotAFileName)},
                             TemplateCase{"NoPrivateFolder", "Fotolode", text(item_messages::kNoPrivateFolder)},
                             // The grid's, in its own header.
                             TemplateCase{"NoDate", "Fotolode", text(grid_texts::kNoDate)},
                             TemplateCase{"TipDimensions", "Fotolode", text(grid_texts::kTipDimensions)},
                             TemplateCase{"MarkLivePhoto", "Fotolode", text(grid_texts::kMarkLivePhoto)},
                             // The menus and the layout's names, from the window's layout file.
                             TemplateCase{"FileMenu", "MainWindow", QStringLiteral("&File")},
                             TemplateCase{"HelpMenu", "MainWindow", QStringLiteral("&Help")},
                             TemplateCase{"Help", "MainWindow", QStringLiteral("Fotolode Help")},
                             TemplateCase{"About", "MainWindow", QStringLiteral("About Fotolode")},
                             TemplateCase{"AddBackupFolder", "MainWindow", QStringLiteral("Add Backup Folder…")},
                             TemplateCase{"SourceListName", "MainWindow", QStringLiteral("Devices and backups")}),
                         [](const auto& p) { return std::string(p.param.name); });

// The core's marked texts, as lupdate should read them: each literal of a FOTOLODE_TEXT mark in
// the core's sources, its pieces joined and its escapes undone.
std::set<QString> markedInTheCore() {
  std::set<QString> marked;
  static const QRegularExpression mark(
      QStringLiteral(R"re(FOTOLODE_TEXT\(\s*"Fotolode",\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\))re"));
  static const QRegularExpression piece(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
  static const QRegularExpression escape(QStringLiteral(R"re(\\(.))re"));
  QDirIterator files(QStringLiteral(FOTOLODE_SOURCE_DIR "/core"), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                     QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString source = QString::fromUtf8(file.readAll());
    for (const auto& found : mark.globalMatch(source)) {
      QString text;
      for (const auto& literal : piece.globalMatch(found.captured(1))) text += literal.captured(1);
      marked.insert(text.replace(escape, QStringLiteral("\\1")));
    }
  }
  return marked;
}

// Wherever a mark is written in the core (a header, a source, a table), lupdate must read it: a
// text missing from the template is never translated.
TEST_F(TheTranslationTemplate, HoldsEveryTextTheCoreMarks) {
  ASSERT_FALSE(contexts_->empty()) << "no template at " << FOTOLODE_TRANSLATION_TEMPLATE;
  const std::set<QString> marked = markedInTheCore();
  // The core's marks at the time of writing number several dozen; none found means a broken search.
  ASSERT_GT(marked.size(), 30u);
  EXPECT_TRUE(marked.count(QStringLiteral("%@ kB")));
  const auto& texts = (*contexts_)[QStringLiteral("Fotolode")];
  for (const QString& text : marked) EXPECT_TRUE(texts.count(text)) << text.toStdString();
}

class TheTranslationTemplateLeavesOut : public TheTranslationTemplate {};

// The log stays in English: its lines are never offered to the translators.
TEST_P(TheTranslationTemplateLeavesOut, TheLogsLines) {
  ASSERT_FALSE(contexts_->empty()) << "no template at " << FOTOLODE_TRANSLATION_TEMPLATE;
  for (const auto& [context, texts] : *contexts_) {
    EXPECT_FALSE(texts.count(GetParam().text)) << GetParam().text.toStdString() << " in " << context.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    LogLines, TheTranslationTemplateLeavesOut,
    ::testing::Values(TemplateCase{"NoDecoder", "", text(catalogue_messages::kNoDecoder)},
                      TemplateCase{"CatalogueNotComplete", "", text(catalogue_messages::kCatalogueNotComplete)},
                      TemplateCase{"OtherMode", "", text(format_messages::kOtherMode)},
                      TemplateCase{"PhotoLibraryUnreadable", "", text(format_messages::kPhotoLibraryUnreadable)},
                      TemplateCase{"ExtractFailed", "", text(item_messages::kExtractFailed)}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace fotolode::ui::testing
