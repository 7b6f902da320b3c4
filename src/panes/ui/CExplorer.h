#pragma once
// An explorer pane: a caption strip with the shown folder's path (coloured while the pane
// holds the focus) over a splitter with the folder cell (folder tree) and the file cell
// (file list).
#include <QPointer>
#include <QWidget>

class CCJShellList;
class CCJShellTree;
class CFlatSplitter;
class IPaneHost;
class QPushButton;
class QLabel;

// The folder cell: a "Folder List" caption with a hide button over the folder tree.
class CShowPath : public QWidget {
  Q_OBJECT
 public:
  explicit CShowPath(QWidget* parent = nullptr);
  CCJShellTree* Tree() const { return m_Tree; }
  QPushButton* HideButton() const { return m_Button; }

 signals:
  void toggleRequested();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QLabel* m_Caption;
  QPushButton* m_Button;
  CCJShellTree* m_Tree;
};

// The file cell: the file list filling it.
class CKORDEXView : public QWidget {
  Q_OBJECT
 public:
  explicit CKORDEXView(QWidget* parent = nullptr);
  CCJShellList* List() const { return m_List; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  CCJShellList* m_List;
};

class CExplorer : public QWidget {
  Q_OBJECT
 public:
  explicit CExplorer(IPaneHost* host, QWidget* parent = nullptr);
  ~CExplorer() override;

  CCJShellTree* Tree() const;
  CCJShellList* List() const;
  CShowPath* FolderCell() const { return m_FolderCell; }
  CKORDEXView* FileCell() const { return m_FileCell; }
  CFlatSplitter* Splitter() const { return m_Splitter; }

  // Pane navigation: showItem selects the item's row in its folder; otherwise the folder
  // itself is shown.
  void Navigate(const QString& path, bool showItem);
  // The folder cell toggle; returns whether the folder cell is collapsed after the call.
  int ToggleFolderCell(bool toggle);
  bool IsCollapsed() const { return m_Collapsed; }
  void SetCaption(const QString& text);
  const QString& Caption() const { return m_Caption; }
  void RefreshPane();
  // Applies a change notice (event code of the shell's notices) with its two paths.
  void ApplyShellChange(int event, const QString& p1, const QString& p2);
  QString CurrentFolder() const;
  bool IsActive() const { return m_Active; }
  // Gives the focus to the child that had it last, or to the file list.
  void Activate();

  static const QColor kActiveColour;
  static const QColor kInactiveColour;
  static const QColor kInactiveTextColour;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;

 private:
  void OnFocusChanged(QWidget* old, QWidget* now);
  void LayoutChildren();
  bool LiesInCurrent(const QString& p) const;

  IPaneHost* m_Host;
  CFlatSplitter* m_Splitter;
  CShowPath* m_FolderCell;
  CKORDEXView* m_FileCell;
  QString m_Caption;
  bool m_Collapsed = false;
  bool m_Active = false;
  QPointer<QWidget> m_RememberedFocus;
  int m_CaptionHeight = 16;
  int m_SavedFolderWidth = 0;
};
