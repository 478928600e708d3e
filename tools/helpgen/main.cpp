// Makes the program's help page out of the README: the sections between "<!-- help -->" and
// "<!-- /help -->" lines, the README's part for the people who use the program, as one HTML page.
//
//   fotolode-helpgen README.md fotolode-help.html

#include <cstdio>

#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QTextDocument>

namespace {

constexpr const char* kBegin = "<!-- help -->";
constexpr const char* kEnd = "<!-- /help -->";

QString userPart(const QString& readme) {
  QStringList kept;
  bool inside = false;
  for (const QString& line : readme.split(QLatin1Char('\n'))) {
    if (line.trimmed() == QLatin1String(kBegin)) inside = true;
    else if (line.trimmed() == QLatin1String(kEnd)) inside = false;
    else if (inside) kept << line;
  }
  return kept.join(QLatin1Char('\n'));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fotolode-helpgen README.md PAGE.html\n");
    return 2;
  }
  // The page is laid out by Qt's text engine, which wants an application but no screen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  QFile readme(QString::fromLocal8Bit(argv[1]));
  if (!readme.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "fotolode-helpgen: %s cannot be read\n", argv[1]);
    return 1;
  }
  const QString part = userPart(QString::fromUtf8(readme.readAll()));
  if (part.trimmed().isEmpty()) {
    std::fprintf(stderr, "fotolode-helpgen: %s marks no part for the help with %s … %s\n", argv[1], kBegin, kEnd);
    return 1;
  }
  QTextDocument page;
  page.setMarkdown(QStringLiteral("# Fotolode Help\n\n") + part);
  page.setMetaInformation(QTextDocument::DocumentTitle, QStringLiteral("Fotolode Help"));
  // Written whole or not at all, so a failed build leaves no half page behind.
  QSaveFile out(QString::fromLocal8Bit(argv[2]));
  if (!out.open(QIODevice::WriteOnly) || out.write(page.toHtml().toUtf8()) < 0 || !out.commit()) {
    std::fprintf(stderr, "fotolode-helpgen: %s cannot be written\n", argv[2]);
    return 1;
  }
  return 0;
}
