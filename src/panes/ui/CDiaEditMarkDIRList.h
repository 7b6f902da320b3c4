#pragma once
// Dialog 252 "Edit Mark Directory List": the marked directories in an editable list with
// add, edit, delete, delete-all and move buttons.
#include <QDialog>
#include <QTreeWidget>

class CKORDEXDoc;
class QPushButton;

// A list whose rows show their whole text as a tooltip and whose cells are edited in place
// with the program's name editor.
class CToolTipEditList : public QTreeWidget {
  Q_OBJECT
 public:
  explicit CToolTipEditList(QWidget* parent = nullptr);
  // Edits row r in column c in place; false when nothing could be edited.
  bool EditCell(int row, int column);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool viewportEvent(QEvent* e) override;
};

class CDiaEditMarkDIRList : public QDialog {
  Q_OBJECT
 public:
  explicit CDiaEditMarkDIRList(CKORDEXDoc* doc, QWidget* parent = nullptr);
  CToolTipEditList* List() const { return m_List; }
  QStringList Rows() const;
  // The folder the "&Add" button asks for (the folder picker); tests may set it in advance.
  static QString (*s_PickFolder)(QWidget* parent, CKORDEXDoc* doc);

  void Add();
  void Edit();
  void Delete();
  void DeleteAll();
  void MoveUp();
  void MoveDown();

 protected:
  void accept() override;

 private:
  int FirstSelected() const;
  void SelectOnly(int row);

  CKORDEXDoc* m_Doc;
  CToolTipEditList* m_List;
};
