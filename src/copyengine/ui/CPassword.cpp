/*
 * Builds the password dialog: a top label, a masked edit, a wrapping bottom label and OK and
 * Cancel buttons, with OK the default button so Enter accepts. OK and Cancel lead to accept() and
 * reject(). The caller sets both label texts, runs the dialog and then reads Password(), which
 * hands out the text only when the dialog ended with OK. The edit is emptied on Cancel and again
 * when the dialog is destroyed.
 */
#include "copyengine/ui/CPassword.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CPassword::CPassword(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CPassword"));
  setWindowTitle(tr("Encrypted File"));
  m_Top = new QLabel(this);
  m_Edit = new QLineEdit(this);
  m_Edit->setEchoMode(QLineEdit::Password);
  // no input method may keep or predict what is typed
  m_Edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
  // Without a context menu the field offers none of the line edit's own edit actions.
  m_Edit->setContextMenuPolicy(Qt::NoContextMenu);
  m_Bottom = new QLabel(this);
  m_Bottom->setWordWrap(true);
  m_Ok = new QPushButton(tr("OK"), this);
  m_Cancel = new QPushButton(tr("Cancel"), this);
  m_Ok->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_Top);
  layout->addWidget(m_Edit);
  layout->addWidget(m_Bottom);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_Ok);
  buttons->addWidget(m_Cancel);
  layout->addLayout(buttons);
  connect(m_Ok, &QPushButton::clicked, this, &CPassword::accept);
  connect(m_Cancel, &QPushButton::clicked, this, &CPassword::reject);
  setMinimumWidth(320);
}

// Empties the edit before the widgets go, so the typed text does not stay in it until destruction.
CPassword::~CPassword() { m_Edit->clear(); }

void CPassword::SetTopText(const QString& text) { m_Top->setText(text); }
void CPassword::SetBottomText(const QString& text) { m_Bottom->setText(text); }

// result() holds the code the dialog last ended with, so any ending other than OK gives an empty
// string.
QString CPassword::Password() const { return result() == QDialog::Accepted ? m_Edit->text() : QString(); }

// Empties the edit before closing, so a cancelled dialog holds no text even though Password()
// would return nothing anyway.
void CPassword::reject() {
  m_Edit->clear();
  QDialog::reject();
}
