#pragma once
// A splitter whose handle is a thin flat line, as between the panes of the main window.
#include <QSplitter>

class CFlatSplitter : public QSplitter {
  Q_OBJECT
 public:
  explicit CFlatSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);
};
