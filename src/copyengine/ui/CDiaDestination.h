#pragma once
// Dialog 233: the destination folder of a drive transfer. Every path it offers is a dated
// folder (today's date below the chosen folder); removable drives come first, then the
// recent destinations. Its questions are opened without a nested event loop.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class CKORDEXDoc;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QMessageBox;
class QPushButton;
class QTreeView;

class CDiaDestination : public QDialog {
  Q_OBJECT
 public:
  // The removable drives' folders, as the drive layer knows them.
  using DriveList = std::function<std::vector<std::string>()>;
  // User volumes of the mount table: what stands in until a drive layer is given.
  static std::vector<std::string> MountedDrives();

  CDiaDestination(CKORDEXDoc* doc, QWidget* parent = nullptr);
  void SetDrives(DriveList drives) { m_Drives = std::move(drives); }
  void SetZip(bool zip) { m_Zip = zip; }
  void SetCurrentDrive(const QString& root) { m_CurrentDrive = root; }
  // Fills the box and shows path (dated); call before showing.
  void Start(const QString& path);

  QString Path() const;
  QString InitialPath() const { return m_Initial; }
  QComboBox* Combo() const { return m_Combo; }
  QTreeView* Tree() const { return m_Tree; }
  QPushButton* ArrowButton() const { return m_Arrow; }
  QPushButton* OkButton() const { return m_Ok; }
  QLabel* Message() const { return m_Message; }
  // The question or notice now open over the dialog, or null.
  QMessageBox* Question() const { return m_Question; }
  QString Dated(const QString& path) const;

 public slots:
  void accept() override;

 protected:
  // 237 shares the look: no dates, "Open" instead of "OK".
  CDiaDestination(CKORDEXDoc* doc, bool dated, QWidget* parent);
  virtual void Finish(const QString& path);
  void ShowInTree(const QString& path);
  void Ask(const QString& text, bool question, std::function<void()> onYes);

  CKORDEXDoc* m_Doc;
  bool m_DatedPaths;
  bool m_Zip = false;
  QString m_CurrentDrive;
  QString m_Initial;
  DriveList m_Drives;
  QComboBox* m_Combo;
  QPushButton* m_Arrow;
  QTreeView* m_Tree;
  QFileSystemModel* m_Model;
  QLabel* m_Message;
  QPushButton* m_Ok;
  QPushButton* m_Cancel;
  QMessageBox* m_Question = nullptr;
};
