#pragma once
// "Special files": the child-selection list (which paths below collected folders go along and
// which are left out) as rows to edit by hand; OK writes them back.
#include <QDialog>
#include <functional>

class CKORDEXDoc;
class QTreeWidget;
class QPushButton;
class CSpecalFilesOpen;

class CSpecalFiles : public QDialog {
  Q_OBJECT
 public:
  explicit CSpecalFiles(CKORDEXDoc* doc, QWidget* parent = nullptr);

  QTreeWidget* List() const { return m_List; }
  QPushButton* Button(int id) const;
  enum : int { kIdClean = 1029, kIdAdd = 1035, kIdDelete = 1036 };
  // Runs the entry dialog for "Add" (tests answer it here instead of through a nested loop).
  std::function<int(CSpecalFilesOpen&)> m_RunEntry;

  void Add();
  void Clean();
  void DeleteSelected();
  void accept() override;

 private:
  void AppendRow(const QString& constraint, const QString& path);

  CKORDEXDoc* m_Doc;
  QTreeWidget* m_List;
  QPushButton *m_Clean, *m_Add, *m_Delete;
};
