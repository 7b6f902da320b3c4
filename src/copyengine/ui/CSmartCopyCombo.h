#pragma once
// The in-place choice box that the smart copy list and the decision dialog open over a cell:
// one shared instance, made on first use. Enter, a choice from the list, closing the list
// or leaving the box commits; Escape puts the first text back and commits.
#include <QComboBox>
#include <QPointer>
#include <functional>

class QAbstractItemView;

class CSmartCopyCombo : public QComboBox {
  Q_OBJECT
 public:
  using Commit = std::function<void(int row, int column, const QString& text)>;

  // The shared box, or null when none is made yet (or its list is gone).
  static CSmartCopyCombo* Current();
  // Opens the box over rect of list's viewport. The first text is choices[initial], or
  // current when initial is -1.
  static CSmartCopyCombo* Open(QAbstractItemView* list, int row, int column, const QRect& rect,
                               const QStringList& choices, int initial, const QString& current, Commit onCommit);

  bool IsOpen() const { return m_Open; }
  int Row() const { return m_Row; }
  int Column() const { return m_Column; }
  void CommitNow();

  void showPopup() override;
  void hidePopup() override;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  explicit CSmartCopyCombo(QWidget* parent);
  static QPointer<CSmartCopyCombo>& Shared();

  int m_Row = -1;
  int m_Column = -1;
  QString m_Initial;
  bool m_Open = false;
  Commit m_OnCommit;
};
