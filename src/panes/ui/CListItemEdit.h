#pragma once
// The program's one in-place name editor, shared by the file list, the folder tree and the
// marked-directory list. Its edit box exists only while a name is being edited, so at most
// one name is edited at a time.
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class CListItemEdit : public QObject {
  Q_OBJECT
 public:
  // What the parent learns when the edit ends: the text is the new name, or the starting
  // text after a cancel.
  struct SEditEnd {
    QWidget* parent = nullptr;
    int item = -1;
    int subItem = 0;
    const void* treeItem = nullptr;
    QString text;
  };
  using EndHandler = std::function<void(const SEditEnd&)>;

  static CListItemEdit& GetItemEditor();

  // rect is in the parent's coordinates. Returns false when no edit box could be made.
  bool BeginListEdit(const QRect& rect, QWidget* parent, int item, int subItem, const QString& text, EndHandler onEnd);
  bool BeginTreeEdit(const QRect& rect, QWidget* parent, const void* treeItem, const QString& text, EndHandler onEnd);

  bool IsEditing() const { return !m_Box.isNull(); }
  QLineEdit* Box() const { return m_Box.data(); }
  const QString& StartingText() const { return m_StartingText; }
  // The parent went away from the edit (another click, the pane lost the focus): the edit
  // is cancelled as after a focus loss.
  void LoseFocus();
  // Ends the edit with the box's text (Enter) or the starting text (Escape).
  void End();
  void Cancel();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CListItemEdit() = default;
  bool Begin(const QRect& rect, QWidget* parent, const QString& text, EndHandler onEnd);
  void FitToText();
  void OnFocusTimer();

  QPointer<QLineEdit> m_Box;
  QPointer<QWidget> m_Parent;
  int m_Item = -1;
  int m_SubItem = 0;
  const void* m_TreeItem = nullptr;
  QString m_StartingText;
  QTimer* m_FocusTimer = nullptr;
  bool m_Ending = false;
  EndHandler m_OnEnd;
};
