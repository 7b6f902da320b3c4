/*
 * Runs one shared in-place line edit used by list and tree panes to rename an item. Begin creates
 * or reuses the box over the given rectangle, fills it with the starting text and records which
 * item it belongs to. End packs the text and that origin into an SEditEnd for the caller's
 * handler; Cancel first puts the starting text back. The event filter maps Escape to Cancel and
 * Return or Enter to End, handles Ctrl+C/V/X/Z itself and holds back window shortcuts. Losing
 * focus starts a single-shot timer that cancels the edit unless focus comes back first.
 */
#include "panes/ui/CListItemEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>

#include "panes/PaneConstants.h"

CListItemEdit& CListItemEdit::GetItemEditor() {
  // Lives until the process ends, as the one editor of the program.
  static CListItemEdit* editor = new CListItemEdit;
  return *editor;
}

bool CListItemEdit::BeginListEdit(const QRect& rect, QWidget* parent, int item, int subItem, const QString& text,
                                  EndHandler onEnd) {
  m_Item = item;
  m_SubItem = subItem;
  m_TreeItem = nullptr;
  return Begin(rect, parent, text, std::move(onEnd));
}

bool CListItemEdit::BeginTreeEdit(const QRect& rect, QWidget* parent, const void* treeItem, const QString& text,
                                  EndHandler onEnd) {
  m_TreeItem = treeItem;
  return Begin(rect, parent, text, std::move(onEnd));
}

bool CListItemEdit::Begin(const QRect& rect, QWidget* parent, const QString& text, EndHandler onEnd) {
  if (!parent) return false;
  // An empty text keeps m_StartingText from the previous edit, so that text fills the box and is
  // what Cancel restores.
  if (!text.isEmpty()) m_StartingText = text;
  if (m_Box && m_Box->parentWidget() != parent) {
    // an edit elsewhere is still open: it is cancelled before this one starts
    Cancel();
  }
  m_OnEnd = std::move(onEnd);
  // A box already open on the same parent is reused as it is, keeping its geometry and focus; only
  // its text, selection and handler are reset below.
  if (!m_Box) {
    m_Box = new QLineEdit(parent);
    m_Box->setObjectName(QStringLiteral("CListItemEdit"));
    m_Box->setFont(parent->font());
    m_Box->setFrame(true);
    m_Box->setGeometry(rect);
    m_Box->installEventFilter(this);
    connect(m_Box.data(), &QLineEdit::textEdited, this, [this] { FitToText(); });
    m_Box->show();
    m_Box->setFocus(Qt::OtherFocusReason);
  }
  if (!m_FocusTimer) {
    m_FocusTimer = new QTimer(this);
    m_FocusTimer->setSingleShot(true);
    m_FocusTimer->setInterval(panes::kEditorFocusLossMs);
    connect(m_FocusTimer, &QTimer::timeout, this, [this] { OnFocusTimer(); });
  }
  m_Parent = parent;
  m_Ending = false;
  m_Box->setText(m_StartingText);
  // A file name is selected without its extension.
  int dot = m_StartingText.lastIndexOf('.');
  if (dot > 0) m_Box->setSelection(0, dot);
  else m_Box->setCursorPosition(0);
  FitToText();
  return true;
}

void CListItemEdit::FitToText() {
  if (!m_Box || !m_Parent) return;
  QFontMetrics fm(m_Parent->font());
  int textWidth = fm.horizontalAdvance(m_Box->text());
  QRect r = m_Box->geometry();
  // The box only grows, only to the right, and never past the parent's right edge; deleting text
  // never shrinks it.
  if (r.width() < textWidth + panes::kEditorSlack) {
    int right = std::min(r.left() + textWidth + panes::kEditorSlack, m_Parent->rect().right());
    if (right > r.right()) {
      r.setRight(right);
      m_Box->setGeometry(r);
    }
  }
}

void CListItemEdit::LoseFocus() {
  if (!m_Box || m_Ending) return;
  m_Ending = true;
  // m_Ending keeps repeated focus losses from restarting the timer, so the delay counts from the
  // first loss.
  if (!m_FocusTimer->isActive()) m_FocusTimer->start();
}

void CListItemEdit::OnFocusTimer() {
  if (!m_Box) return;
  // The timer firing means focus did not return within kEditorFocusLossMs, so the edit is
  // discarded rather than committed.
  Cancel();
}

void CListItemEdit::Cancel() {
  if (!m_Box) return;
  m_Box->setText(m_StartingText);
  End();
}

void CListItemEdit::End() {
  if (!m_Box) return;
  m_Ending = true;
  if (m_FocusTimer) m_FocusTimer->stop();
  QLineEdit* box = m_Box.data();
  SEditEnd e;
  e.parent = m_Parent.data();
  e.item = m_Item;
  e.subItem = m_SubItem;
  e.treeItem = m_TreeItem;
  e.text = box->text();
  // The box goes before the parent hears of the end, so a handler may begin a new edit.
  box->removeEventFilter(this);
  m_Box.clear();
  box->hide();
  box->deleteLater();
  // The handler is taken out before it runs, so a handler that begins a new edit keeps the m_OnEnd
  // it installs.
  EndHandler handler = std::move(m_OnEnd);
  m_OnEnd = nullptr;
  QWidget* parent = m_Parent.data();
  if (parent) parent->setFocus(Qt::OtherFocusReason);
  if (handler) handler(e);
}

bool CListItemEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_Box.data()) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(event);
      if (k->key() == Qt::Key_Escape) {
        Cancel();
        return true;
      }
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        End();
        return true;
      }
      if (k->modifiers() & Qt::ControlModifier) {
        switch (k->key()) {
          case Qt::Key_C: {
            QString sel = m_Box->selectedText();
            QClipboard* cb = QApplication::clipboard();
            if (!cb) {
              QMessageBox::warning(m_Box, QStringLiteral("Quillet"), tr("Cannot open the Clipboard"));
              // Returning false lets the Ctrl+C press reach the box itself.
              return false;
            }
            cb->setText(sel);
            return true;
          }
          case Qt::Key_V:
            m_Box->paste();
            FitToText();
            return true;
          case Qt::Key_X:
            m_Box->cut();
            FitToText();
            return true;
          case Qt::Key_Z:
            m_Box->undo();
            FitToText();
            return true;
          default: break;
        }
      }
      break;
    }
    case QEvent::ShortcutOverride: {
      // keys of the main window (Tab, Ctrl+A, F-keys) must not act while a name is edited
      event->accept();
      return true;
    }
    case QEvent::FocusOut:
      if (!m_Ending) {
        m_Ending = true;
        if (!m_FocusTimer->isActive()) m_FocusTimer->start();
      }
      break;
    case QEvent::FocusIn:
      // Focus that returns before the timer fires, for example after a message box, keeps the edit
      // open.
      m_Ending = false;
      if (m_FocusTimer) m_FocusTimer->stop();
      break;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}
