/*
 * Builds the options dialog for one source's time criterion. OptionValuesFor turns the criterion
 * into control values, and accept gathers the controls back into the same struct for
 * StoreOptionValues, which writes the item's criterion in place. EnablingFor decides which
 * controls a period enables, and "Latest time" disables the basis radios. The helpers below
 * convert between the platform's local-time struct and Qt dates or times, each copying only its
 * half of the fields.
 */
#include "collect/ui/CDiaOption.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "collect/TimeCriteria.h"
#include "document/SItem.h"

namespace {

QDate DateOf(const qplat::SLocalTime& t) { return QDate(t.year, t.month, t.day); }
QTime TimeOf(const qplat::SLocalTime& t) { return QTime(t.hour, t.minute, t.second); }
// Fills only the date fields; the time fields keep SLocalTime's defaults because the time is
// carried in a separate struct.
qplat::SLocalTime LocalOf(const QDate& d) {
  qplat::SLocalTime t;
  t.year = d.year();
  t.month = d.month();
  t.day = d.day();
  return t;
}
qplat::SLocalTime LocalOf(const QTime& time) {
  qplat::SLocalTime t;
  t.hour = time.hour();
  t.minute = time.minute();
  t.second = time.second();
  return t;
}

}  // namespace

CDiaOption::CDiaOption(SItem* item, QWidget* parent) : QDialog(parent), m_Item(item) {
  setObjectName(QStringLiteral("CDiaOption"));
  const qcollect::SOptionValues v = qcollect::OptionValuesFor(item->m_Criterion);
  setWindowTitle(QString::fromStdString(qcollect::OptionCaption(item->Name())));

  auto* grid = new QGridLayout;
  m_Periods = new QButtonGroup(this);
  const char* const periods[] = {QT_TR_NOOP("Recent"), QT_TR_NOOP("Last"), QT_TR_NOOP("From"), QT_TR_NOOP("Between")};
  // Button ids 0 to 3 equal kRadioRecent through kRadioBetween, so checkedId and button(id)
  // exchange values with SOptionValues directly.
  for (int i = 0; i < 4; ++i) {
    auto* r = new QRadioButton(tr(periods[i]), this);
    m_Periods->addButton(r, i);
    grid->addWidget(r, i, 0);
  }
  m_Days = new QComboBox(this);
  m_Days->addItems({tr("One Day"), tr("Two Days"), tr("Three Days")});
  // Placed on the "Last" row; the From edits share row 2, and the Between pair takes rows 3 and 4
  // beside the "And" label.
  grid->addWidget(m_Days, 1, 1);
  auto date = [this] {
    auto* d = new QDateEdit(this);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
  };
  auto time = [this] {
    auto* t = new QTimeEdit(this);
    t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return t;
  };
  m_FromDate = date();
  m_FromTime = time();
  m_StartDate = date();
  m_StartTime = time();
  m_EndDate = date();
  m_EndTime = time();
  grid->addWidget(m_FromDate, 2, 1);
  grid->addWidget(m_FromTime, 2, 2);
  grid->addWidget(m_StartDate, 3, 1);
  grid->addWidget(m_StartTime, 3, 2);
  grid->addWidget(new QLabel(tr("And"), this), 4, 0, Qt::AlignRight);
  grid->addWidget(m_EndDate, 4, 1);
  grid->addWidget(m_EndTime, 4, 2);

  auto* specify = new QGroupBox(tr("Specify time"), this);
  auto* specifyLayout = new QVBoxLayout(specify);
  m_Bases = new QButtonGroup(this);
  const char* const bases[] = {QT_TR_NOOP("Modified Time"), QT_TR_NOOP("Accessed Time"), QT_TR_NOOP("Created Time")};
  // Ids 0 to 2 are the basis values SOptionValues carries, in the order modified, accessed,
  // created.
  for (int i = 0; i < 3; ++i) {
    auto* r = new QRadioButton(tr(bases[i]), specify);
    m_Bases->addButton(r, i);
    specifyLayout->addWidget(r);
  }
  auto* choice = new QGroupBox(tr("Choice time"), this);
  auto* choiceLayout = new QVBoxLayout(choice);
  // A plain label that holds no value: only the "Latest time" box is read back.
  choiceLayout->addWidget(new QLabel(tr("General time"), choice));
  m_Latest = new QCheckBox(tr("Latest time"), choice);
  choiceLayout->addWidget(m_Latest);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
  ok->setDefault(true);
  buttons->addButton(tr("CANCEL"), QDialogButtonBox::RejectRole);
  // A pointer to the virtual QDialog::accept dispatches to the override, so OK stores the values
  // and Cancel leaves the criterion untouched.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* times = new QHBoxLayout;
  times->addWidget(specify);
  times->addWidget(choice);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(times);
  layout->addWidget(buttons);

  // The controls are filled before the change handlers are connected, so filling fires neither
  // handler and both are called once by hand below.
  m_FromDate->setDate(DateOf(v.m_FromDate));
  m_FromTime->setTime(TimeOf(v.m_FromTime));
  m_StartDate->setDate(DateOf(v.m_StartDate));
  m_StartTime->setTime(TimeOf(v.m_StartTime));
  m_EndDate->setDate(DateOf(v.m_EndDate));
  m_EndTime->setTime(TimeOf(v.m_EndTime));
  m_Days->setCurrentIndex(v.m_DaysIndex);
  // button() returns null for an id outside 0 to 3 (0 to 2 for the bases), so OptionValuesFor must
  // give ids in range.
  m_Periods->button(v.m_PeriodRadio)->setChecked(true);
  m_Bases->button(v.m_BasisRadio)->setChecked(true);
  m_Latest->setChecked(v.m_LatestTime);
  ApplyPeriod(v.m_PeriodRadio);
  ApplyLatest();
  // idClicked fires on user clicks only, so setChecked does not re-run ApplyPeriod.
  connect(m_Periods, &QButtonGroup::idClicked, this, &CDiaOption::ApplyPeriod);
  connect(m_Latest, &QCheckBox::toggled, this, &CDiaOption::ApplyLatest);
}

QRadioButton* CDiaOption::PeriodRadio(int index) const { return qobject_cast<QRadioButton*>(m_Periods->button(index)); }
QRadioButton* CDiaOption::BasisRadio(int index) const { return qobject_cast<QRadioButton*>(m_Bases->button(index)); }

void CDiaOption::ApplyPeriod(int radio) {
  const qcollect::SOptionEnabling e = qcollect::EnablingFor(radio);
  m_Days->setEnabled(e.m_Days);
  m_FromDate->setEnabled(e.m_From);
  m_FromTime->setEnabled(e.m_From);
  for (QWidget* w : {static_cast<QWidget*>(m_StartDate), static_cast<QWidget*>(m_StartTime),
                     static_cast<QWidget*>(m_EndDate), static_cast<QWidget*>(m_EndTime)})
    w->setEnabled(e.m_Between);
}

void CDiaOption::ApplyLatest() {
  // Greys all three basis radios but keeps the checked one, so the stored basis survives.
  for (QAbstractButton* b : m_Bases->buttons()) b->setEnabled(!m_Latest->isChecked());
}

void CDiaOption::accept() {
  qcollect::SOptionValues v;
  // checkedId is -1 when no radio is checked, which falls back to 0: Recent, or modified time for
  // the basis.
  v.m_PeriodRadio = m_Periods->checkedId() < 0 ? 0 : m_Periods->checkedId();
  v.m_DaysIndex = m_Days->currentIndex();
  // All six edits are read even when disabled; StoreOptionValues decides which of them the period
  // uses.
  v.m_FromDate = LocalOf(m_FromDate->date());
  v.m_FromTime = LocalOf(m_FromTime->time());
  v.m_StartDate = LocalOf(m_StartDate->date());
  v.m_StartTime = LocalOf(m_StartTime->time());
  v.m_EndDate = LocalOf(m_EndDate->date());
  v.m_EndTime = LocalOf(m_EndTime->time());
  v.m_BasisRadio = m_Bases->checkedId() < 0 ? 0 : m_Bases->checkedId();
  v.m_LatestTime = m_Latest->isChecked();
  // The criterion is written before QDialog::accept closes the dialog, so exec returns Accepted
  // with the item already changed.
  qcollect::StoreOptionValues(v, m_Item->m_Criterion);
  QDialog::accept();
}
