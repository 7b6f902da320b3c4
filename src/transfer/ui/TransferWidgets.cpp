/*
 * Asks an archive's password without blocking and picks readable colours for problem and caution
 * rows. The dialog hands its answer back later through finished and deletes itself once closed.
 */
#include "transfer/ui/TransferWidgets.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QLineEdit>

#include "widgets/Readable.h"

void AskArchivePassword(QWidget* parent, std::function<void(const QString&)> accepted,
                        std::function<void()> cancelled) {
  auto* in = new QInputDialog(parent);
  in->setObjectName(QStringLiteral("Password215"));
  in->setAttribute(Qt::WA_DeleteOnClose);
  in->setWindowTitle(QCoreApplication::translate("TransferWidgets", "Password"));
  in->setLabelText(QCoreApplication::translate("TransferWidgets", "Password of the archive:"));
  in->setTextEchoMode(QLineEdit::Password);
  QObject::connect(in, &QInputDialog::finished, parent,
                   [in, accepted = std::move(accepted), cancelled = std::move(cancelled)](int r) {
                     // A cancel and an accepted empty entry both end in cancelled.
                     const QString password = r == QDialog::Accepted ? in->textValue() : QString();
                     // Clears the typed text before any callback runs.
                     in->setTextValue(QString());
                     if (!password.isEmpty()) accepted(password);
                     else if (cancelled) cancelled();
                   });
  // Shows the dialog window-modal and returns at once.
  in->open();
}

QColor ProblemInk(const QPalette& palette) {
  // The dark red is kept at 3:1 against Base, else the lighter fallback is used.
  return ReadableOn(QColor(180, 0, 0), palette.color(QPalette::Base), QColor(255, 128, 128));
}

QColor CautionInk(const QPalette& palette) {
  return ReadableOn(QColor(176, 96, 0), palette.color(QPalette::Base), QColor(255, 184, 77));
}
