#pragma once
// The decision dialog: one row per failed item of a worker pass, with the proposed decision
// in the state column. Modeless: the worker goes on while it is open and its further
// failures are added as rows. OK or Cancel writes each record's decision into its state and
// reports DecisionsMade; the owner view hands them to the worker and forgets the dialog,
// which deletes itself.
#include <QDialog>
#include <QTreeWidget>

class QPushButton;
struct SCopyResult;

// The dialog's list (control 1011): a left click in the state column of the row that has
// the focus opens the in-place choice of the decisions that row allows.
class CCopyAskList : public QTreeWidget {
  Q_OBJECT
 public:
  enum : int { kColProcess = 0, kColState = 1, kColInformation = 2, kColSource = 3, kColTarget = 4 };
  explicit CCopyAskList(QWidget* parent = nullptr);
  SCopyResult* Record(int row) const;
  // Opens the choice box over the state cell of row.
  void OpenChoice(int row);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
};

class CCopyAskDialog : public QDialog {
  Q_OBJECT
 public:
  enum : int {
    kList = 1011,
    kBtnOverwrite = 1054,
    kBtnRestorable = 1055,
    kBtnRetry = 1029,
    kBtnSkip = 1048,
    kBtnOk = 1,
    kBtnCancel = 2,
  };
  explicit CCopyAskDialog(QWidget* parent = nullptr);

  // Adds a state-6 record as a row with its proposed decision.
  void AddRow(SCopyResult* result);
  int RowCount() const { return m_List->topLevelItemCount(); }
  CCopyAskList* List() const { return m_List; }
  QPushButton* Button(int id) const;
  // The type of the row whose labels the buttons show: 0 file, 1 folder, +2 on the drive side.
  int ShownType() const { return m_Type; }
  static int RowType(const SCopyResult& r);

  // Sets a decision (1100 to 1103) on the selected rows, or all rows when none is selected.
  void SetDecision(int decision);

 signals:
  void DecisionsMade(int rows);

 public slots:
  void accept() override;
  void reject() override;

 private:
  void UpdateButtons();
  void Finish();

  CCopyAskList* m_List;
  QPushButton* m_Overwrite;
  QPushButton* m_Restorable;
  QPushButton* m_Retry;
  QPushButton* m_Skip;
  QPushButton* m_Ok;
  QPushButton* m_Cancel;
  int m_Type = 0;
  bool m_Done = false;
  bool m_FitQueued = false;
};
