#pragma once
// The command panel: a page box ("Command", "Batch Command(Alias)", "Search"), an input box
// with the history of typed commands, an "OK" button, and the output list.
#include <QListWidget>
#include <QWidget>
#include <deque>
#include <string>

class CKORDEXDoc;
class QComboBox;
class QPushButton;

// The owner-drawn output list: its display strings are kept beside the items.
class CCommandListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit CCommandListBox(QWidget* parent = nullptr);
  int AddLine(const QString& text);
  void AddAliasLine(const QString& name, const QString& script);
  void ClearLines();
  int ListMode() const { return m_ListMode; }
  void SetListMode(int mode) { m_ListMode = mode; }
  const std::deque<QString>& Lines() const { return m_Lines; }
  void RemoveLine(int row);

 signals:
  void deleteRequested();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  std::deque<QString> m_Lines;
  int m_ListMode = 1;
};

class OutputWnd : public QWidget {
  Q_OBJECT
 public:
  explicit OutputWnd(CKORDEXDoc* doc, QWidget* parent = nullptr);
  ~OutputWnd() override;

  // Message 1754: 0 asks whether the caret is in the input box; 1 and 2 switch pages.
  int Message1754(int wParam);
  void RunInput();
  void OnModeChange();

  QComboBox* ModeBox() const { return m_ModeBox; }
  QComboBox* InputBox() const { return m_InputBox; }
  QPushButton* RunButton() const { return m_RunButton; }
  CCommandListBox* OutputList() const { return m_OutputList; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void OnDoubleClick();
  void OnDeleteAlias();

  CKORDEXDoc* m_Doc;
  QComboBox* m_ModeBox;
  QPushButton* m_RunButton;
  QComboBox* m_InputBox;
  CCommandListBox* m_OutputList;
  int m_RowHeight = 20;
  int m_ModeBoxWidth = 150;
  int m_ButtonWidth = 30;
};
