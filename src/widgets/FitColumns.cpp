#include "widgets/FitColumns.h"

#include <QEvent>
#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

void FitColumns(QTreeWidget* list) {
  const int n = list->columnCount();
  if (n < 2) return;
  constexpr int kGap = 12;               // between a column's text and the next column
  const QAbstractItemView* view = list;  // the content's width is asked of any view
  std::vector<int> want(std::size_t(n), 0), width(std::size_t(n), 0);
  for (int c = 0; c < n; ++c)
    want[std::size_t(c)] = std::max(view->sizeHintForColumn(c), list->header()->sectionSizeHint(c)) + kGap;
  // Columns whose content fits in an equal share of what is left get their content; the
  // others share the rest equally (each at least its share of the whole width).
  int room = std::max(list->viewport()->width(), n * 40);
  std::vector<bool> placed(std::size_t(n), false);
  int open = n;
  for (bool again = true; again && open > 0;) {
    again = false;
    const int share = room / open;
    for (std::size_t c = 0; c < want.size(); ++c) {
      if (placed[c] || want[c] > share) continue;
      width[c] = want[c];
      placed[c] = true;
      room -= want[c];
      --open;
      again = true;
    }
  }
  for (std::size_t c = 0; c < want.size(); ++c)
    if (!placed[c]) width[c] = room / std::max(1, open);
  for (int c = 0; c + 1 < n; ++c) list->setColumnWidth(c, width[std::size_t(c)]);
}

namespace {
// Fits the columns again whenever the list's visible width changes.
class CColumnFitter : public QObject {
 public:
  explicit CColumnFitter(QTreeWidget* list) : QObject(list), m_List(list) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Resize) FitColumns(m_List);
    return QObject::eventFilter(o, e);
  }

 private:
  QTreeWidget* m_List;
};
}  // namespace

void KeepColumnsFitted(QTreeWidget* list) { list->viewport()->installEventFilter(new CColumnFitter(list)); }
