#pragma once
// "Open Specal File": one path of the special files with its constraint ("Ignore" or "Specify").
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

class CSpecalFilesOpen : public QDialog {
  Q_OBJECT
 public:
  explicit CSpecalFilesOpen(QWidget* parent = nullptr);

  QString Path() const { return m_PathText; }
  int ConstraintIndex() const { return m_ConstraintIndex; }
  QLineEdit* PathEdit() const { return m_Path; }
  QComboBox* Constraint() const { return m_Constraint; }
  QPushButton* BrowseButton() const { return m_Browse; }

  void accept() override;

 private:
  void Browse();

  QLineEdit* m_Path;
  QPushButton* m_Browse;
  QComboBox* m_Constraint;
  QString m_PathText;
  int m_ConstraintIndex = 1;
};
