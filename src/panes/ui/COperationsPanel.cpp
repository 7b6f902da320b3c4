/*
 * Keeps one row of widgets per background operation in step with the runner's job list and
 * refreshes the rows' text and progress a few times a second. Each change signalled by the
 * runner's notifier calls Rebuild, which deletes the rows of jobs no longer listed, adds rows for
 * new jobs and runs the 150 ms timer only while rows exist; Rebuild and each timer tick then call
 * Update, which rewrites every label and bar and shows or hides the panel, or the widget given to
 * SetShownWidget.
 */
#include "panes/ui/COperationsPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "panes/PaneTexts.h"
#include "panes/ui/CWorkRunner.h"

COperationsPanel::COperationsPanel(QWidget* parent) : QWidget(parent), m_Layout(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("COperationsPanel"));
  m_Layout->setContentsMargins(4, 2, 4, 2);
  m_Layout->setSpacing(2);
  m_Timer.setInterval(150);
  connect(&m_Timer, &QTimer::timeout, this, [this] { Update(); });
  connect(CWorkRunner::Notifier(), &CWorkNotifier::changed, this, [this] { Rebuild(); });
  Rebuild();
}

void COperationsPanel::Rebuild() {
  const std::vector<CWorkRunner*> jobs = CWorkRunner::Jobs();
  for (auto it = m_Rows.begin(); it != m_Rows.end();) {
    // A job missing from the list has finished; deleting its box also deletes the label, bar and
    // button made as its children.
    if (std::find(jobs.begin(), jobs.end(), it->first) == jobs.end()) {
      delete it->second.box;
      it = m_Rows.erase(it);
    } else {
      ++it;
    }
  }
  for (CWorkRunner* job : jobs) {
    // A job that already has a row keeps it, so repeated rebuilds never add a second row.
    if (m_Rows.count(job)) continue;
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(job->Title(), box);
    label->setMinimumWidth(200);
    label->setTextFormat(Qt::PlainText);
    auto* bar = new QProgressBar(box);
    // A 0..0 range shows a busy bar until Update learns a total.
    bar->setRange(0, 0);
    bar->setMaximumWidth(260);
    auto* cancel = new QPushButton(tr("Cancel"), box);
    cancel->setObjectName(QStringLiteral("CancelOperation"));
    // The job is the connection's context, so the connection ends when the job is deleted;
    // disabling the button marks the cancel as sent.
    connect(cancel, &QPushButton::clicked, job, [job, cancel] {
      job->Cancel();
      cancel->setEnabled(false);
    });
    row->addWidget(label, 1);
    row->addWidget(bar);
    row->addWidget(cancel);
    m_Layout->addWidget(box);
    m_Rows[job] = {box, label, bar, cancel};
  }
  if (m_Rows.empty()) m_Timer.stop();
  else if (!m_Timer.isActive()) m_Timer.start();
  Update();
}

void COperationsPanel::Update() {
  bool show = false;
  for (auto& [job, row] : m_Rows) {
    // The panel shows when any job has lasted the delay; with no rows show stays false and the
    // panel hides.
    if (job->Age() >= CWorkRunner::s_ShowDelayMs) show = true;
    const CWorkRunner::SProgress p = job->Progress();
    QString text = job->Title();
    if (job->State() == CWorkRunner::kQueued) text += tr(" (waiting for the volume)");
    if (!p.current.isEmpty()) text += QStringLiteral("  ") + p.current;
    if (p.done > 0) text += QStringLiteral("  ") + QString::fromStdString(panes::SizeStatusText(p.done));
    row.label->setText(text);
    if (p.total > 0) {
      row.bar->setRange(0, 1000);
      // Per mille of the work done, with done clamped to total: 3 MB done of 12 MB gives 250, and
      // 15 done of 12 gives 1000.
      row.bar->setValue(static_cast<int>(std::min<quint64>(p.done, p.total) * 1000 / p.total));
    } else {
      row.bar->setRange(0, 0);
    }
  }
  // Without a widget set by SetShownWidget, the panel itself is shown and hidden.
  QWidget* shown = m_Shown ? m_Shown : this;
  if (show != shown->isVisible()) shown->setVisible(show);
}
