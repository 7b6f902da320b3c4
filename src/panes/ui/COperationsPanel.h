#pragma once
// The operations panel: one row per file operation running or waiting in the background
// (title, the item being worked on, progress and a Cancel button). It shows itself while
// an operation has run longer than a moment and hides when none is left; it is part of the
// window, never modal, so the panes stay usable.
#include <QTimer>
#include <QWidget>
#include <map>

class CWorkRunner;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

class COperationsPanel : public QWidget {
  Q_OBJECT
 public:
  explicit COperationsPanel(QWidget* parent = nullptr);
  // The widget that is shown and hidden with the panel (its dock, or the panel itself).
  void SetShownWidget(QWidget* w) { m_Shown = w; }
  int RowCount() const { return static_cast<int>(m_Rows.size()); }

 private:
  struct SRow {
    QWidget* box;
    QLabel* label;
    QProgressBar* bar;
    QPushButton* cancel;
  };
  void Rebuild();
  void Update();

  QVBoxLayout* m_Layout;
  std::map<CWorkRunner*, SRow> m_Rows;
  QTimer m_Timer;
  QWidget* m_Shown = nullptr;
};
