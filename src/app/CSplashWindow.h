#pragma once
// The splash screen: shown while the main window is made, gone after 1.4 seconds or at
// the first key press or mouse click anywhere in the program (that input is swallowed).
#include <QTimer>
#include <QWidget>

class CSplashWindow : public QWidget {
  Q_OBJECT
 public:
  explicit CSplashWindow(QWidget* mainWindow = nullptr);
  ~CSplashWindow() override;
  static void ShowSplash(QWidget* mainWindow);
  static CSplashWindow* Current();
  void HideSplash();

 protected:
  void paintEvent(QPaintEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QTimer m_Timer;
  QWidget* m_Main;
};
