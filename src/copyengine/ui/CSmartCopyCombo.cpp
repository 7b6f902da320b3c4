/*
 * Keeps one in-place choice box, shared by all callers through a function-local QPointer, and
 * moves it onto whichever list it is opened over. Open() first commits a box that is still open,
 * then fills the box with the choices and shows it over the cell. CommitNow() hides the box, gives
 * focus back to the viewport and hands row, column and text to the stored callback. The list's
 * activation, closing its popup, Enter, Escape and losing focus all end in CommitNow().
 */
#include "copyengine/ui/CSmartCopyCombo.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>

// The QPointer becomes null when the box is destroyed, for instance together with the viewport it
// belongs to, and the next Open() then makes a new one.
QPointer<CSmartCopyCombo>& CSmartCopyCombo::Shared() {
  static QPointer<CSmartCopyCombo> box;
  return box;
}

CSmartCopyCombo* CSmartCopyCombo::Current() { return Shared().data(); }

CSmartCopyCombo::CSmartCopyCombo(QWidget* parent) : QComboBox(parent) {
  setObjectName(QStringLiteral("CSmartCopyCombo"));
  setEditable(false);
  connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int) { CommitNow(); });
}

CSmartCopyCombo* CSmartCopyCombo::Open(QAbstractItemView* list, int row, int column, const QRect& rect,
                                       const QStringList& choices, int initial, const QString& current,
                                       Commit onCommit) {
  QPointer<CSmartCopyCombo>& box = Shared();
  // A box still open over another cell commits first, so that cell gets its answer before the box
  // is reused.
  if (box && box->m_Open) box->CommitNow();
  if (!box) box = new CSmartCopyCombo(list->viewport());
  else if (box->parentWidget() != list->viewport()) box->setParent(list->viewport());
  CSmartCopyCombo* b = box.data();
  b->m_Row = row;
  b->m_Column = column;
  b->m_OnCommit = std::move(onCommit);
  // An initial index out of range, such as -1, falls back to current.
  b->m_Initial = initial >= 0 && initial < choices.size() ? choices[initial] : current;
  b->setFont(list->font());
  b->clear();
  b->addItems(choices);
  // A first text that is not among the choices is appended as an extra item and selected.
  const int at = choices.indexOf(b->m_Initial);
  if (at >= 0) b->setCurrentIndex(at);
  else {
    b->addItem(b->m_Initial);
    b->setCurrentIndex(b->count() - 1);
  }
  b->setGeometry(rect);
  b->m_Open = true;
  b->show();
  b->setFocus(Qt::OtherFocusReason);
  return b;
}

// m_Open is cleared and the callback is moved out before anything else, so a second call made
// during hide(), the focus change or the callback itself does nothing.
void CSmartCopyCombo::CommitNow() {
  if (!m_Open) return;
  m_Open = false;
  const QString text = currentText();
  Commit done = std::move(m_OnCommit);
  m_OnCommit = nullptr;
  hide();
  if (parentWidget()) parentWidget()->setFocus(Qt::OtherFocusReason);
  if (done) done(m_Row, m_Column, text);
}

void CSmartCopyCombo::showPopup() {
  // the list drops as wide as its widest text needs
  int widest = 0;
  for (int i = 0; i < count(); ++i) widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  view()->setMinimumWidth(std::max(width(), widest + 2 * frame + scroll + 8));
  QComboBox::showPopup();
}

// The commit is queued so that the popup's own activation runs first. If that activation has
// already committed, m_Open is false by then and nothing happens twice.
void CSmartCopyCombo::hidePopup() {
  QComboBox::hidePopup();
  if (m_Open)
    QMetaObject::invokeMethod(
        this, [this] { CommitNow(); }, Qt::QueuedConnection);
}

// Escape selects the first text again and then commits, so the callback receives the original
// value.
void CSmartCopyCombo::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    const int at = findText(m_Initial);
    if (at >= 0) setCurrentIndex(at);
    CommitNow();
    return;
  }
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    CommitNow();
    return;
  }
  QComboBox::keyPressEvent(e);
}

// Opening its own popup takes focus with PopupFocusReason, which must not end the edit.
void CSmartCopyCombo::focusOutEvent(QFocusEvent* e) {
  QComboBox::focusOutEvent(e);
  if (e->reason() != Qt::PopupFocusReason && m_Open) CommitNow();
}
