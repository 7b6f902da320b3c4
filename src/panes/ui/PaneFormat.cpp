/*
 * Chooses between the locale formatter here and FixedFormat by a cached setting, and builds the
 * type column's text. g_Fixed caches FileList/FixedFormats as -1 (not read), 0 or 1;
 * FixedListFormat reads the settings file on first use or after ReloadListFormat, and
 * SetFixedListFormat overrides it for the run. The size and time helpers format through whichever
 * formatter is in force. TypeTextFor picks the name's deciding suffix, asks the MIME database for
 * its text and stores the text in the caller's cache.
 */
#include "panes/ui/PaneFormat.h"

#include <QDateTime>
#include <QLocale>
#include <QMimeDatabase>
#include <QSet>
#include <QSettings>
#include <algorithm>
#include <atomic>

#include "panes/ui/PaneSettings.h"

namespace panes {

namespace {

class CLocaleFormat : public IPaneFormat {
 public:
  std::string ColumnSize(std::uint64_t bytes) const override {
    // Both sizes use Qt's traditional 1024-based units; columns show one decimal and the status
    // bar two.
    return QLocale().formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeTraditionalFormat).toStdString();
  }
  std::string StatusSize(std::uint64_t bytes) const override {
    return QLocale().formattedDataSize(static_cast<qint64>(bytes), 2, QLocale::DataSizeTraditionalFormat).toStdString();
  }
  // The file time becomes Unix seconds, then local date and time in the locale's short form.
  std::string Time(qplat::FileTime t) const override {
    return QLocale()
        .toString(QDateTime::fromSecsSinceEpoch(qplat::UnixFromFileTime(t)), QLocale::ShortFormat)
        .toStdString();
  }
};

bool ReadFixedSetting() {
  return QSettings(SettingsFile(), QSettings::IniFormat).value(QStringLiteral("FileList/FixedFormats"), false).toBool();
}

// Atomic, so the format in force can be read and set without a lock.
std::atomic<int> g_Fixed{-1};  // -1: not read yet

// The file-name patterns of the MIME database with more than one dot ("*.tar.gz"), as the
// lower-case suffixes they match ("tar.gz"), and how many dots the longest has.
struct SMultiSuffixes {
  QSet<QString> suffixes;
  int maxDots = 0;
};
const SMultiSuffixes& MultiSuffixes() {
  // Built once, on the first call, from every pattern the database lists.
  static const SMultiSuffixes table = [] {
    SMultiSuffixes t;
    QMimeDatabase db;
    for (const QMimeType& m : db.allMimeTypes()) {
      for (const QString& g : m.globPatterns()) {
        // Only patterns of the form "*.a.b", with at least two dots, are kept.
        if (!g.startsWith(QLatin1String("*.")) || g.count(QLatin1Char('.')) < 2) continue;
        const QString suffix = g.mid(2).toLower();
        // Patterns still holding a wildcard after "*." cannot be matched as plain suffixes.
        if (suffix.contains(QLatin1Char('*')) || suffix.contains(QLatin1Char('?')) || suffix.contains(QLatin1Char('[')))
          continue;
        t.suffixes.insert(suffix);
        // Dots inside the suffix: "tar.gz" counts 1, which bounds how far DecidingSuffix looks
        // back.
        t.maxDots = std::max(t.maxDots, static_cast<int>(suffix.count(QLatin1Char('.'))));
      }
    }
    return t;
  }();
  return table;
}

// The part of a name that decides its type: the longest multi-dot suffix the database knows,
// else the last extension; lower case.
QString DecidingSuffix(const QString& name) {
  const int last = name.lastIndexOf(QLatin1Char('.'));
  // No dot, or only a leading one as in ".profile", gives no suffix.
  if (last <= 0) return {};
  const SMultiSuffixes& multi = MultiSuffixes();
  int dot = last;
  QString best = name.mid(last + 1).toLower();
  // Each step moves one dot further left and keeps the longer suffix if the table has it: for
  // "a.b.tar.gz", best starts as "gz", then "tar.gz" replaces it when listed.
  for (int dots = 1; dots <= multi.maxDots; ++dots) {
    dot = name.lastIndexOf(QLatin1Char('.'), dot - 1);
    // A dot at position 0 starts the name, not a suffix, so the search stops there.
    if (dot <= 0) break;
    const QString candidate = name.mid(dot + 1).toLower();
    if (multi.suffixes.contains(candidate)) best = candidate;
  }
  return best;
}

}  // namespace

const IPaneFormat& LocaleFormat() {
  static const CLocaleFormat format;
  return format;
}

bool FixedListFormat() {
  int fixed = g_Fixed.load();
  if (fixed < 0) {
    // Read from the settings file only while the cached value is still -1.
    fixed = ReadFixedSetting() ? 1 : 0;
    g_Fixed.store(fixed);
  }
  return fixed == 1;
}

void SetFixedListFormat(bool fixed) { g_Fixed.store(fixed ? 1 : 0); }
void ReloadListFormat() { g_Fixed.store(-1); }

const IPaneFormat& ListFormat() { return FixedListFormat() ? FixedFormat() : LocaleFormat(); }

QString ColumnSizeText(std::uint64_t bytes) { return QString::fromStdString(ListFormat().ColumnSize(bytes)); }
QString StatusSizeText(std::uint64_t bytes) { return QString::fromStdString(ListFormat().StatusSize(bytes)); }
QString ListTimeText(qplat::FileTime t) { return QString::fromStdString(ListFormat().Time(t)); }

QString TypeTextFor(const QString& name, bool folder, QHash<QString, QString>& cache) {
  if (folder) return QCoreApplication::translate("CFileListModel", "File folder");
  const QString suffix = DecidingSuffix(name);
  if (suffix.isEmpty()) return QCoreApplication::translate("CFileListModel", "File");
  auto it = cache.constFind(suffix);
  if (it != cache.constEnd()) return *it;
  static const QMimeDatabase db;
  // MatchExtension decides by the name alone; the file is not opened.
  const QMimeType mt = db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
  // The text after the last dot, upper-cased for the fallback: "x.abc" with no known type gives
  // "ABC File".
  const QString ext = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
  const QString text = (mt.isValid() && !mt.isDefault())
                           ? mt.comment()
                           : ext.toUpper() + QCoreApplication::translate("CFileListModel", " File");
  // Keyed by the lower-case deciding suffix, so "A.TXT" and "b.txt" share one entry.
  cache.insert(suffix, text);
  return text;
}

}  // namespace panes
