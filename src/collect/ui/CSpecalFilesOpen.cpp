/*
 * A modal dialog for one path and its constraint. The path is typed or picked with the "..."
 * button, and the constraint comes from a two-item combo. Only accept copies the widgets' values
 * into m_PathText and m_ConstraintIndex, so Path() and ConstraintIndex() report what was
 * confirmed. After Cancel they keep their earlier values.
 */
#include "collect/ui/CSpecalFilesOpen.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

CSpecalFilesOpen::CSpecalFilesOpen(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CSpecalFilesOpen"));
  setWindowTitle(tr("Open Specal File"));
  m_Path = new QLineEdit(this);
  m_Path->setMinimumWidth(320);
  m_Browse = new QPushButton(QStringLiteral("..."), this);
  m_Browse->setFixedWidth(30);
  m_Constraint = new QComboBox(this);
  m_Constraint->addItems({tr("Ignore"), tr("Specify")});
  // m_ConstraintIndex starts at 1, so a new dialog proposes "Specify".
  m_Constraint->setCurrentIndex(m_ConstraintIndex);
  auto* ok = new QPushButton(tr("OK"), this);
  ok->setDefault(true);
  auto* cancel = new QPushButton(tr("Cancel"), this);
  auto* grid = new QGridLayout(this);
  grid->addWidget(m_Path, 0, 0, 1, 3);
  grid->addWidget(m_Browse, 0, 3);
  grid->addWidget(m_Constraint, 1, 0);
  grid->addWidget(ok, 1, 1);
  grid->addWidget(cancel, 1, 2, 1, 2);
  // OK goes to the override, which stores the values before closing; Cancel goes straight to
  // QDialog::reject and stores nothing.
  connect(ok, &QPushButton::clicked, this, &CSpecalFilesOpen::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_Browse, &QPushButton::clicked, this, &CSpecalFilesOpen::Browse);
}

void CSpecalFilesOpen::Browse() {
  // Only files can be picked here; a folder is typed.
  const QString chosen = QFileDialog::getOpenFileName(this, QString(), m_Path->text());
  if (!chosen.isEmpty()) m_Path->setText(chosen);
}

void CSpecalFilesOpen::accept() {
  m_PathText = m_Path->text();
  m_ConstraintIndex = m_Constraint->currentIndex();
  QDialog::accept();
}
