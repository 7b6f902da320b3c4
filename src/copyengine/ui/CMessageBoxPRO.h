#pragma once
// Dialog 240: asked before undoing over a file that changed after the transfer began. Each
// button ends the dialog with its own number (1 Yes, 1056 Yes to All, 1058 No to All,
// 2 Cancel). Opened with open(): the caller reads the answer from finished().
#include <QDialog>

class QLabel;
class QPushButton;

class CMessageBoxPRO : public QDialog {
  Q_OBJECT
 public:
  enum : int { kYes = 1, kCancel = 2, kYesToAll = 1056, kNoToAll = 1058 };
  explicit CMessageBoxPRO(QWidget* parent = nullptr);
  QPushButton* Button(int id) const;
  QLabel* Headline() const { return m_Headline; }
  QLabel* Text() const { return m_Text; }

 public slots:
  // Escape and closing the window answer Cancel.
  void reject() override { done(kCancel); }

 private:
  QLabel* m_Headline;
  QLabel* m_Text;
  QPushButton* m_Yes;
  QPushButton* m_YesAll;
  QPushButton* m_NoAll;
  QPushButton* m_Cancel;
};
