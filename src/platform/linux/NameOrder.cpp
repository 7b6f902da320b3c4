/*
 * Orders file names as people read them, through a QCollator in the user's collation locale set to
 * numeric, case-insensitive comparison that keeps punctuation. With numeric mode "file2" sorts
 * before "file10". Compare works on strings directly, while Key builds an immutable sort key that
 * copies share, for names compared many times.
 */
#include "platform/NameOrder.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include "platform/Text.h"

namespace qplat {

struct CNameOrder::SImpl {
  QCollator collator;
};

struct CNameKey::SImpl {
  QCollatorSortKey key;
};

int CNameKey::Compare(const CNameKey& other) const {
  // A key without a sort key sorts before one with it, and two such keys are equal.
  if (!m_Impl || !other.m_Impl) return (m_Impl ? 1 : 0) - (other.m_Impl ? 1 : 0);
  const int r = m_Impl->key.compare(other.m_Impl->key);
  // Only the sign of the collator's result is kept, as -1, 0 or 1.
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

namespace {
QLocale CollationLocale() {
  const QLocale locale = QLocale().collation();
  // the C locale compares code points, which knows neither case nor numbers
  if (locale.language() == QLocale::C) return QLocale(QLocale::English, QLocale::UnitedStates);
  return locale;
}
}  // namespace

CNameOrder::CNameOrder() : m_Impl(std::make_unique<SImpl>()) {
  m_Impl->collator = QCollator(CollationLocale());
  m_Impl->collator.setNumericMode(true);
  m_Impl->collator.setCaseSensitivity(Qt::CaseInsensitive);
  m_Impl->collator.setIgnorePunctuation(false);
}

CNameOrder::~CNameOrder() = default;

int CNameOrder::Compare(std::u16string_view a, std::u16string_view b) const {
  // QStringView wraps the UTF-16 data without copying it.
  const int r = m_Impl->collator.compare(QStringView(a.data(), static_cast<qsizetype>(a.size())),
                                         QStringView(b.data(), static_cast<qsizetype>(b.size())));
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

CNameKey CNameOrder::Key(std::string_view utf8) const {
  CNameKey k;
  // Pointing to const data lets copies of a key share one sort key.
  k.m_Impl = std::make_shared<const CNameKey::SImpl>(
      CNameKey::SImpl{m_Impl->collator.sortKey(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())))});
  return k;
}

int CNameOrder::Compare(std::string_view a, std::string_view b) const {
  // Both names are converted to UTF-16 on every call.
  return Compare(std::u16string_view(Utf8ToUtf16(a)), std::u16string_view(Utf8ToUtf16(b)));
}

}  // namespace qplat
