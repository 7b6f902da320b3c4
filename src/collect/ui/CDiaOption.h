#pragma once
// "Options": the time criterion of one collect source, its period and the file time tested.
#include <QDialog>

struct SItem;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QRadioButton;
class QTimeEdit;

class CDiaOption : public QDialog {
  Q_OBJECT
 public:
  // The item's criterion is changed in place on OK.
  explicit CDiaOption(SItem* item, QWidget* parent = nullptr);

  QRadioButton* PeriodRadio(int index) const;
  QComboBox* Days() const { return m_Days; }
  QRadioButton* BasisRadio(int index) const;
  QCheckBox* LatestTime() const { return m_Latest; }
  QDateEdit* FromDate() const { return m_FromDate; }
  QTimeEdit* FromTime() const { return m_FromTime; }
  QDateEdit* StartDate() const { return m_StartDate; }
  QTimeEdit* StartTime() const { return m_StartTime; }
  QDateEdit* EndDate() const { return m_EndDate; }
  QTimeEdit* EndTime() const { return m_EndTime; }

  void accept() override;

 private:
  void ApplyPeriod(int radio);
  void ApplyLatest();

  SItem* m_Item;
  QButtonGroup* m_Periods;
  QButtonGroup* m_Bases;
  QComboBox* m_Days;
  QDateEdit *m_FromDate, *m_StartDate, *m_EndDate;
  QTimeEdit *m_FromTime, *m_StartTime, *m_EndTime;
  QCheckBox* m_Latest;
};
