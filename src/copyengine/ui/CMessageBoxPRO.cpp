/*
 * Builds a four-button confirmation dialog about replacing a newer target file. Each button ends
 * the dialog through done() with its own result code, so exec() or finished reports which one was
 * pressed. Button(id) maps the same codes back to the buttons.
 */
#include "copyengine/ui/CMessageBoxPRO.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

CMessageBoxPRO::CMessageBoxPRO(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CMessageBoxPRO"));
  setWindowTitle(tr("Confirm File Replace or Move"));
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
  m_Headline = new QLabel(tr("The newer file exists, may lose date."), this);
  QFont bold = m_Headline->font();
  bold.setBold(true);
  m_Headline->setFont(bold);
  m_Text = new QLabel(tr("The target file exists and is newer than the source. they will be replace. "
                         "Do you still want to move or copy the file?"),
                      this);
  m_Text->setWordWrap(true);
  m_Yes = new QPushButton(tr("Yes"), this);
  m_YesAll = new QPushButton(tr("Yes to All"), this);
  m_NoAll = new QPushButton(tr("No to All"), this);
  m_Cancel = new QPushButton(tr("Cancel"), this);
  // Yes is the default button, so Enter answers Yes.
  m_Yes->setDefault(true);
  auto* grid = new QGridLayout(this);
  grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(m_Headline, 0, 1);
  grid->addWidget(m_Text, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {m_Yes, m_YesAll, m_NoAll, m_Cancel}) buttons->addWidget(b);
  grid->addLayout(buttons, 2, 0, 1, 2);
  connect(m_Yes, &QPushButton::clicked, this, [this] { done(kYes); });
  connect(m_YesAll, &QPushButton::clicked, this, [this] { done(kYesToAll); });
  connect(m_NoAll, &QPushButton::clicked, this, [this] { done(kNoToAll); });
  // Escape or the title-bar close goes through reject() instead and yields QDialog::Rejected.
  connect(m_Cancel, &QPushButton::clicked, this, [this] { done(kCancel); });
  setMinimumWidth(460);
}

// Any id other than the four codes gives null.
QPushButton* CMessageBoxPRO::Button(int id) const {
  switch (id) {
    case kYes: return m_Yes;
    case kYesToAll: return m_YesAll;
    case kNoToAll: return m_NoAll;
    case kCancel: return m_Cancel;
    default: return nullptr;
  }
}
