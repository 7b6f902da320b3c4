/*
 * Builds the target dialog from a label, an editable combo box and OK/Cancel, and watches key
 * presses in the combo and in its line edit. A key that the confirm test accepts closes the dialog
 * as OK does. The name-selection key, pressed without Ctrl or Alt, narrows the edit's selection to
 * the name part of the path. The owner sets the label, targets and keys before showing the dialog
 * and reads Target() afterwards.
 */
#include "copyengine/ui/CDiaCopyFiles.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/KeyCodes.h"

CDiaCopyFiles::CDiaCopyFiles(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CDiaCopyFiles"));
  setWindowTitle(tr("Copy Files"));
  QFont f = font();
  f.setPointSize(11);
  setFont(f);
  auto* lay = new QVBoxLayout(this);
  m_Label = new QLabel(this);
  m_Label->setObjectName(QStringLiteral("label1007"));
  m_Label->setWordWrap(true);
  m_Label->setTextFormat(Qt::PlainText);
  m_Combo = new QComboBox(this);
  m_Combo->setObjectName(QStringLiteral("combo1014"));
  m_Combo->setEditable(true);
  m_Combo->setInsertPolicy(QComboBox::NoInsert);
  m_Combo->setMinimumWidth(520);
  m_Combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // Both the line edit and the combo are filtered, because key presses reach whichever of them has
  // the focus.
  m_Combo->lineEdit()->installEventFilter(this);
  m_Combo->installEventFilter(this);
  auto* buttons = new QDialogButtonBox(this);
  m_Ok = buttons->addButton(tr("OK "), QDialogButtonBox::AcceptRole);
  m_Cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
  m_Ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(m_Label);
  lay->addWidget(m_Combo);
  lay->addWidget(buttons);
}

void CDiaCopyFiles::SetLabel(const QString& text) { m_Label->setText(text); }

void CDiaCopyFiles::SetTarget(const QString& text) { m_Combo->setEditText(text); }

void CDiaCopyFiles::SetTargets(const QStringList& targets, int preselect) {
  // Clearing the items would also clear the typed text, so it is kept and restored when no valid
  // preselect index is given.
  QString keep = m_Combo->currentText();
  m_Combo->clear();
  m_Combo->addItems(targets);
  if (preselect >= 0 && preselect < targets.size()) m_Combo->setCurrentIndex(preselect);
  else m_Combo->setEditText(keep);
}

void CDiaCopyFiles::SetConfirmKey(const QString& name, std::function<bool(const QKeyEvent*)> matches) {
  // With a key name the button reads, for example, "OK (F5)"; an empty name restores the plain
  // label.
  m_Ok->setText(name.isEmpty() ? tr("OK ") : tr("OK (") + name + QStringLiteral(")"));
  m_Confirm = std::move(matches);
}

QString CDiaCopyFiles::Target() const { return m_Combo->currentText(); }

bool CDiaCopyFiles::SelectNamePart() {
  QLineEdit* e = m_Combo->lineEdit();
  const QString t = e->text();
  const int selStart = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
  const int selLen = e->hasSelectedText() ? e->selectedText().size() : 0;
  const int sep = t.lastIndexOf('/');
  // This branch needs a selection that starts at 0 and a slash after the first character. For
  // "/a/b/file.txt", sep is 4 and dot is 9, so "file" is selected. For "/a.b/file" the dot lies
  // before the name, so the selection runs to the end.
  if (selLen > 0 && selStart == 0 && t.indexOf('/', 1) > 0) {
    // whole text selected: pick the name without its extension
    int dot = t.lastIndexOf('.');
    int from = sep + 1;
    int to = dot > from ? dot : t.size();
    e->setSelection(from, to - from);
    return true;
  }
  // This branch needs the cursor or selection to start after position 0 and end before the end of
  // the text. The whole last segment is then selected, extension included. Otherwise false is
  // returned, so the key keeps its usual effect (Tab moves the focus).
  if (selStart != 0 && selStart + selLen < t.size()) {
    int from = sep + 1;
    e->setSelection(from, t.size() - from);
    return true;
  }
  return false;
}

bool CDiaCopyFiles::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Held-down repeats and a lone Shift press never trigger the confirm or name keys.
    if (!k->isAutoRepeat() && k->key() != Qt::Key_Shift) {
      if (m_Confirm && m_Confirm(k)) {
        accept();
        return true;
      }
      if (VirtualKeyOf(k) == m_NameKey && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (SelectNamePart()) return true;
      }
    }
  }
  return QDialog::eventFilter(o, e);
}
