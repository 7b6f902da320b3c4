#pragma once
// The top bar of the collect view: "Refresh", "Clean", "Stop", "Copy to", a close button and
// a busy indicator that runs while a collect run goes on.
#include <QWidget>
#include <functional>

class CKORDEXDoc;
class QProgressBar;
class QPushButton;
class QToolButton;

class CControlPanel : public QWidget {
  Q_OBJECT
 public:
  // Button ids of the bar.
  enum : int { kIdRefresh = 110, kIdClean = 111, kIdStop = 112, kIdCopyTo = 1000, kIdClose = 2 };
  // The drive bar's transfer of the collected selection. It registers itself here when it is
  // made; without one "Copy to" says so in the status bar.
  using CopyToHandler = std::function<void(QWidget* from)>;
  static void SetCopyToHandler(CopyToHandler handler);
  static bool HasCopyToHandler();

  explicit CControlPanel(CKORDEXDoc* doc, QWidget* parent = nullptr);

  bool Refreshing() const { return m_RefreshGuard; }
  bool Busy() const;
  QPushButton* Button(int id) const;
  QToolButton* ToolButton(int id) const;
  QProgressBar* BusyIndicator() const { return m_Busy; }

  // Notices of the collect worker.
  void OnRunStarted();
  void OnRunEnded();

  void Refresh();
  void Clean();
  void Stop();
  void CopyTo();

 signals:
  // "Clean" (and "Refresh" before its new run): the left bar and the list empty themselves.
  void cleanRequested();
  void closeRequested();
  void statusText(const QString& text);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void LayOut();

  CKORDEXDoc* m_Doc;
  bool m_RefreshGuard = false;
  int m_RunsGoing = 0;
  QPushButton* m_Refresh;
  QPushButton* m_Clean;
  QPushButton* m_StopButton;
  QToolButton* m_CopyTo;
  QToolButton* m_Close;
  QProgressBar* m_Busy;
};
