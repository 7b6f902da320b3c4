#include "panes/ui/CWorkRunner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <thread>

#include "panes/PaneTexts.h"

int CWorkRunner::s_ShowDelayMs = 400;

int CWorkRunner::Run(QWidget* owner, const QString& title, const std::function<int(CWorkRunner&)>& work) {
  CWorkRunner runner(owner);
  QEventLoop loop;
  std::atomic<bool> finished{false};
  int result = 0;
  std::thread worker([&] {
    result = work(runner);
    finished.store(true);
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });
  QProgressDialog dlg(owner);
  dlg.setObjectName(QStringLiteral("CWorkProgress"));
  dlg.setWindowTitle(title);
  dlg.setLabelText(title);
  dlg.setCancelButtonText(QStringLiteral("Cancel"));
  dlg.setWindowModality(Qt::WindowModal);
  dlg.setMinimumDuration(0);
  dlg.setAutoClose(false);
  dlg.setAutoReset(false);
  dlg.setMinimumWidth(460);
  dlg.hide();
  QObject::connect(&dlg, &QProgressDialog::canceled, [&] { runner.m_Cancelled.store(true); });
  QElapsedTimer clock;
  clock.start();
  QTimer poll;
  poll.setInterval(100);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (finished.load()) return;
    if (!dlg.isVisible() && clock.elapsed() >= s_ShowDelayMs) dlg.show();
    std::lock_guard lock(runner.m_Mutex);
    if (runner.m_Total > 0) {
      dlg.setMaximum(1000);
      dlg.setValue(static_cast<int>(runner.m_Done * 1000 / std::max<quint64>(runner.m_Total, 1)));
    } else {
      dlg.setMaximum(0);
    }
    QString text = runner.m_Current;
    if (runner.m_Done > 0) text += QStringLiteral("\n") + QString::fromStdString(panes::SizeStatusText(runner.m_Done));
    dlg.setLabelText(text.isEmpty() ? title : text);
  });
  poll.start();
  if (!finished.load()) loop.exec();
  poll.stop();
  worker.join();
  // questions posted by the worker after its last answer are already handled; nothing waits now
  dlg.hide();
  return result;
}

void CWorkRunner::Report(const QString& current, quint64 done, quint64 total) {
  std::lock_guard lock(m_Mutex);
  m_Current = current;
  m_Done = done;
  m_Total = total;
}

int CWorkRunner::AskOnUi(const std::function<int()>& fn) {
  int answer = 0;
  QMetaObject::invokeMethod(qApp, [&] { answer = fn(); }, Qt::BlockingQueuedConnection);
  return answer;
}
