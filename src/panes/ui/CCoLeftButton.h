#pragma once
// The wide button of one group in the collect view's left bar: the group's icon and caption.
#include <QIcon>
#include <QPushButton>

class CCoLeftButton : public QPushButton {
  Q_OBJECT
 public:
  CCoLeftButton(const QString& caption, const QIcon& icon, int group, QWidget* parent = nullptr);
  int Group() const { return m_Group; }
  void SetGroup(int group) { m_Group = group; }
  void SetHighlighted(bool on);
  bool Highlighted() const { return m_Highlighted; }

 signals:
  void menuRequested(const QPoint& globalPos);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QIcon m_Icon;
  int m_Group;
  bool m_Highlighted = false;
};
