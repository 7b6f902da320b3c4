#pragma once
// What the drive bar and the transfer views share: the archive's password dialog and the
// colours of the rows that need the user's eye, kept readable on the list's background.
#include <QColor>
#include <QPalette>
#include <QString>
#include <functional>

#include "widgets/FitColumns.h"

class QWidget;

// Asks the password of an archive without blocking the window. accepted gets a password that is
// not empty; cancelled runs when there is none. The dialog forgets the typed text once handed over.
void AskArchivePassword(QWidget* parent, std::function<void(const QString& password)> accepted,
                        std::function<void()> cancelled = {});

// Red of a refused, failed or damaged row; on a dark list a lighter red.
QColor ProblemInk(const QPalette& palette);
// Amber of a place this computer never recorded; on a dark list a lighter amber.
QColor CautionInk(const QPalette& palette);
