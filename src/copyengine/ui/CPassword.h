#pragma once
// Dialog 215: asks for an archive password. The typed text is never shown, logged or kept by
// the dialog beyond its own life: the caller takes it with Password() and the edit is cleared
// when the dialog closes.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class CPassword : public QDialog {
  Q_OBJECT
 public:
  explicit CPassword(QWidget* parent = nullptr);
  ~CPassword() override;
  void SetTopText(const QString& text);
  void SetBottomText(const QString& text);
  // The typed password after OK; empty after Cancel.
  QString Password() const;
  QLineEdit* Edit() const { return m_Edit; }
  QLabel* TopLabel() const { return m_Top; }
  QLabel* BottomLabel() const { return m_Bottom; }

 public slots:
  void reject() override;

 private:
  QLabel* m_Top;
  QLineEdit* m_Edit;
  QLabel* m_Bottom;
  QPushButton* m_Ok;
  QPushButton* m_Cancel;
};
