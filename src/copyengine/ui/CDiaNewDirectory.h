/*
 * Declares the folder-name dialog: a label, an editable combo box, and accessors for the typed
 * name.
 */
#pragma once
// Dialog 250: the name of a new folder.
#include <QDialog>

class QComboBox;
class QLabel;

class CDiaNewDirectory : public QDialog {
  Q_OBJECT
 public:
  explicit CDiaNewDirectory(QWidget* parent = nullptr);
  void SetLabel(const QString& text);
  void SetName(const QString& name);
  QString Name() const;
  QComboBox* Combo() const { return m_Combo; }

 private:
  QLabel* m_Label;
  QComboBox* m_Combo;
};
