/*
 * Sets up the destination picker as the "Open Restore File" dialog, with its OK button reading
 * "Open".
 */
#include "copyengine/ui/COpenRestorefile.h"

#include <QPushButton>

COpenRestorefile::COpenRestorefile(CKORDEXDoc* doc, QWidget* parent) : CDiaDestination(doc, false, parent) {
  setObjectName(QStringLiteral("COpenRestorefile"));
  setWindowTitle(tr("Open Restore File"));
  m_Ok->setText(tr("Open"));
}
