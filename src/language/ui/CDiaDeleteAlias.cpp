/*
 * Builds a modal confirmation dialog that shows one alias line as plain text between a caption and
 * a question. OK is the default button and accepts; Cancel rejects. The caller reads the result of
 * exec, and m_Line keeps the line that was passed in.
 */
#include "language/ui/CDiaDeleteAlias.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CDiaDeleteAlias::CDiaDeleteAlias(const QString& line, QWidget* parent) : QDialog(parent), m_Line(line) {
  setObjectName(QStringLiteral("CDiaDeleteAlias"));
  setWindowTitle(tr("Remove Alias"));
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel(tr("Alias (Batch Command):"), this));
  m_LineLabel = new QLabel(line, this);
  m_LineLabel->setObjectName(QStringLiteral("label1068"));
  // Plain text makes a script with markup-like characters show literally instead of being read as
  // rich text.
  m_LineLabel->setTextFormat(Qt::PlainText);
  m_LineLabel->setWordWrap(true);
  m_LineLabel->setMinimumSize(440, 80);
  m_LineLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lay->addWidget(m_LineLabel);
  lay->addWidget(new QLabel(tr("Are you sure to delete the Alias?"), this));
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(buttons);
}
