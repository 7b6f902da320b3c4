#pragma once
// A small round button with its text to the left of the circle, as the select and close
// buttons of the list views. Its size hint is the circle plus the text.
#include <QAbstractButton>

class CRoundButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit CRoundButton(const QString& text, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  // Width of the circle alone: the least the button is given.
  static constexpr int kCircle = 16;

 protected:
  void paintEvent(QPaintEvent* e) override;
};
