/*
 * Builds the new-folder dialog from a label, an editable combo that adds no typed entries, and
 * OK/Cancel. The caller sets the label and a proposed name, shows the dialog, and reads the
 * trimmed name.
 */
#include "copyengine/ui/CDiaNewDirectory.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDiaNewDirectory::CDiaNewDirectory(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CDiaNewDirectory"));
  setWindowTitle(tr("New Directory"));
  auto* lay = new QVBoxLayout(this);
  m_Label = new QLabel(this);
  m_Label->setObjectName(QStringLiteral("label1007"));
  m_Label->setTextFormat(Qt::PlainText);
  m_Label->setWordWrap(true);
  m_Combo = new QComboBox(this);
  m_Combo->setObjectName(QStringLiteral("combo1014"));
  m_Combo->setEditable(true);
  m_Combo->setInsertPolicy(QComboBox::NoInsert);
  m_Combo->setMinimumWidth(420);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(m_Label);
  lay->addWidget(m_Combo);
  lay->addWidget(buttons);
}

void CDiaNewDirectory::SetLabel(const QString& text) { m_Label->setText(text); }

void CDiaNewDirectory::SetName(const QString& name) {
  m_Combo->setEditText(name);
  // Selecting all lets the first key typed replace the proposal.
  m_Combo->lineEdit()->selectAll();
}

QString CDiaNewDirectory::Name() const { return m_Combo->currentText().trimmed(); }
