#pragma once
// The right column of the collect view: the list of collected files, kept in step with the
// collection through the collect notices.
#include <QWidget>

class CKORDEXDoc;
class CCoListCtrl;

class CCoListView : public QWidget {
  Q_OBJECT
 public:
  CCoListView(CKORDEXDoc* doc, QWidget* parent = nullptr);
  CCoListCtrl* List() const { return m_List; }

  // The collect notices for the list.
  void OnListed(int index);
  void OnUnlisted(int index);
  void OnReload();

 signals:
  // The collection changed (the drive bar recomputes what a transfer needs).
  void collectionChanged();

 private:
  CCoListCtrl* m_List;
};
