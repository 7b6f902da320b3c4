#pragma once
// The command panel: a page box ("Command", "Batch Command(Alias)", "Search"), an input box
// with the history of typed commands, an "OK" button, and the output list.
#include <QListWidget>
#include <QWidget>
#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "language/SOutputLine.h"

class CKORDEXDoc;
class CCommandH;
class CCommandThread;
class ICommandPaneSink;
class QComboBox;
class QPushButton;

// The owner-drawn output list: its display strings are kept beside the items.
class CCommandListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit CCommandListBox(QWidget* parent = nullptr);
  int AddLine(const QString& text);
  // A record of the interpreter's log as its display line; the new row or -1.
  int AddLogRecord(const SOutputLine& record);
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

  // Where the interpreter shows folders (the main window); set before the first command runs.
  void SetPaneSink(ICommandPaneSink* sink);
  // Ends the running text before its next statement.
  void InterruptRunning();
  bool IsRunning() const;
  // Stops the runner and waits for it while the window keeps handling its requests.
  void Shutdown();
  CCommandH* Interpreter() const { return m_Interpreter.get(); }

  // Whether the caret is in the input box.
  bool InputHasFocus() const;
  // Shows a page of the panel: 1 commands, 2 batch commands (aliases).
  void ShowPanelPage(int page);
  void RunInput();
  void OnModeChange();

  QComboBox* ModeBox() const { return m_ModeBox; }
  QComboBox* InputBox() const { return m_InputBox; }
  QPushButton* RunButton() const { return m_RunButton; }
  CCommandListBox* OutputList() const { return m_OutputList; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void OnDoubleClick();
  void OnDeleteAlias();
  void ShowAliases();
  void TakeRecords(std::vector<SOutputLine> records);
  // The password of ZIP /P and UNZIP, asked for the command thread: a dialog opened on this
  // thread whose answer the waiting thread takes (an interrupt or closing stops the wait).
  bool AskPasswordForWorker(const std::string& prompt, bool confirm, std::string& password);
  using PasswordAnswer = std::shared_ptr<struct SPasswordAnswer>;
  void OpenPasswordDialog(const QString& prompt, bool confirm, const QString& first, PasswordAnswer answer);
  class COutputSink;

  CKORDEXDoc* m_Doc;
  QComboBox* m_ModeBox;
  QPushButton* m_RunButton;
  QComboBox* m_InputBox;
  CCommandListBox* m_OutputList;
  int m_RowHeight = 20;
  int m_ModeBoxWidth = 150;
  int m_ButtonWidth = 30;
  std::unique_ptr<CCommandH> m_Interpreter;
  std::unique_ptr<COutputSink> m_Sink;
  std::unique_ptr<CCommandThread> m_Worker;
};
