#pragma once
// Dialog 277 "Remove Alias": asks before a batch command is removed.
#include <QDialog>

class QLabel;

class CDiaDeleteAlias : public QDialog {
  Q_OBJECT
 public:
  explicit CDiaDeleteAlias(const QString& line, QWidget* parent = nullptr);
  QString m_Line;
  QLabel* LineLabel() const { return m_LineLabel; }

 private:
  QLabel* m_LineLabel;
};
