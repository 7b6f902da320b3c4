#pragma once
// Dialog 251: asks where the selected items of a pane are copied, moved, zipped or
// unzipped to. The confirm key of the command that opened it (F5 for copy ...) confirms it
// again, and Tab selects the name part of the target.
#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QKeyEvent;

class CDiaCopyFiles : public QDialog {
  Q_OBJECT
 public:
  explicit CDiaCopyFiles(QWidget* parent = nullptr);

  void SetCaption(const QString& caption) { setWindowTitle(caption); }
  void SetLabel(const QString& text);
  void SetTarget(const QString& text);
  // Earlier or proposed targets shown in the drop-down list.
  void SetTargets(const QStringList& targets, int preselect = -1);
  // The confirm key: its readable name for the OK button (empty for none) and its test.
  void SetConfirmKey(const QString& name, std::function<bool(const QKeyEvent*)> matches);
  // The name-selection key (a virtual-key number; 9 = Tab).
  void SetNameSelectionKey(int vk) { m_NameKey = vk; }

  QString Target() const;
  QComboBox* Combo() const { return m_Combo; }
  QLabel* Label() const { return m_Label; }
  QPushButton* OkButton() const { return m_Ok; }

  // Selects the name part of the edit text as the name-selection key does; true when the
  // key was used.
  bool SelectNamePart();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QLabel* m_Label;
  QComboBox* m_Combo;
  QPushButton* m_Ok;
  QPushButton* m_Cancel;
  std::function<bool(const QKeyEvent*)> m_Confirm;
  int m_NameKey = 9;
};
