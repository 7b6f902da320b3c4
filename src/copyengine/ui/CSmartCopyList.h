#pragma once
// The smart copy list: one row per source with the target it goes to, ticked for copying,
// coloured by how source and target compare, with both times and sizes in its tooltips, a
// context menu, an in-place choice of another target (column 1 of the row that has the
// focus) and a state column that follows the copy. The list owns its row records.
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <vector>

#include "copyengine/SSmartCopyItem.h"

class QMenu;

class CSmartCopyList : public QTreeWidget {
  Q_OBJECT
 public:
  enum : int { kColSource = 0, kColTarget = 1, kColState = 2 };
  enum : int { kCmdToggle = 32783, kCmdBrowseSource = 33019, kCmdBrowseTarget = 33018 };

  explicit CSmartCopyList(QWidget* parent = nullptr);
  ~CSmartCopyList() override;

  // Appends a row for the record (the list takes it); returns its index.
  int InsertRow(std::unique_ptr<SSmartCopyItem> item);
  // Sets a row's target, compares it with the source and colours the row.
  void SetTarget(int row, const QString& path);
  SSmartCopyItem* Item(int row) const;
  // Frees every row record and empties the list.
  void FreeAll();
  // Shows a copy state (1 "Processing...", 2 "OK", 3 "Fail", other "Error"; 5 and 6 show
  // nothing) for the row of item; returns the row or -1.
  int ShowState(int state, const SSmartCopyItem* item);
  // Rows to copy: the ticked ones, and only those whose target is missing or older when
  // newerOnly (the copy-newer command, 1030).
  QList<int> RowsToCopy(bool newerOnly) const;
  bool IsChecked(int row) const;
  void SetChecked(int row, bool on);
  // The choices of other targets for a row (the owning view answers).
  std::function<QStringList(int row)> m_Alternatives;
  QMenu* ContextMenu() const { return m_Menu; }
  // Inverts the first selected row's tick and gives every selected row that tick.
  void ToggleSelected();
  QString TooltipText(int row, int column) const;

 signals:
  void ShowPath(const QString& path);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void Colour(int row);
  void OpenTargetChoice(int row);

  std::vector<std::unique_ptr<SSmartCopyItem>> m_Items;
  QMenu* m_Menu;
};
