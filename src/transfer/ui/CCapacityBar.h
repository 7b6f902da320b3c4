#pragma once
// The drive bar's capacity bar: used space, the space the collected selection will take, and
// the rest; past the capacity, the excess in red and the capacity marked.
#include <QWidget>

#include "transfer/DriveTexts.h"

class CCapacityBar : public QWidget {
  Q_OBJECT
 public:
  explicit CCapacityBar(QWidget* parent = nullptr);
  void SetBar(const qtransfer::SCapacityBar& bar);
  void Clear();
  const qtransfer::SCapacityBar& Bar() const { return m_Bar; }
  QString Caption() const { return QString::fromStdString(m_Bar.caption); }
  QSize sizeHint() const override { return {260, 18}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  qtransfer::SCapacityBar m_Bar;
  bool m_Empty = true;
};
