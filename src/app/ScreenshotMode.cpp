/*
 * Takes the documentation picture: StartScreenshot waits 1.5 s after the window is shown, sets up
 * the view named by QUILLET_SCREENSHOT_KIND, and waits again for it to settle. It then grabs the
 * frame into the file named by QUILLET_SCREENSHOT and quits. A dialog is its own top-level window
 * and is not part of frame->grab(), so WithDialog paints it onto the frame's picture where it
 * stands. A kind not handled below, "main" included, grabs the frame as it is.
 */
#include "app/ScreenshotMode.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include "app/CMainFrame.h"
#include "app/CommandIds.h"
#include "copyengine/CopyConstants.h"
#include "copyengine/SCopyResult.h"
#include "copyengine/ui/CCopyAskDialog.h"
#include "panes/ui/CCoLeft.h"
#include "copyengine/ui/CDiaCopyFiles.h"
#include "document/CFileInfo.h"
#include "platform/FileSystem.h"
#include "language/ui/OutputWnd.h"
#include "panes/PaneTexts.h"
#include "panes/ui/CCJShellList.h"
#include "panes/ui/CExplorer.h"

namespace {

QString Target() { return qEnvironmentVariable("QUILLET_SCREENSHOT"); }
QString Kind() { return qEnvironmentVariable("QUILLET_SCREENSHOT_KIND", QStringLiteral("main")); }

// The quit is queued, so it runs once control is back in the event loop; the result of save() is
// not checked, and the program quits either way.
void Save(const QPixmap& pm) {
  pm.save(Target());
  QTimer::singleShot(0, qApp, &QApplication::quit);
}

// The dialog's offset comes from the difference of the two global positions, since the dialog is a
// separate window; a translucent rectangle shifted 4 pixels under it stands for a shadow.
QPixmap WithDialog(CMainFrame* frame, QWidget* dialog) {
  QPixmap pm = frame->grab();
  QPainter p(&pm);
  QPoint at = dialog->mapToGlobal(QPoint(0, 0)) - frame->mapToGlobal(QPoint(0, 0));
  p.fillRect(QRect(at + QPoint(4, 4), dialog->size()), QColor(0, 0, 0, 60));
  p.drawPixmap(at, dialog->grab());
  p.setPen(QColor(28, 53, 89));
  // A one-pixel outline of a rectangle spans width + 1 pixels, so the rectangle is shrunk by one
  // to stay on the dialog's edge.
  p.drawRect(QRect(at, dialog->size()).adjusted(0, 0, -1, -1));
  return pm;
}

}  // namespace

bool ScreenshotRequested() { return !Target().isEmpty(); }

void StartScreenshot(CMainFrame* frame) {
  QTimer::singleShot(1500, frame, [frame] {
    const QString kind = Kind();
    if (kind == QLatin1String("copy")) {
      CCJShellList* list = frame->LeftExplorer()->List();
      list->setFocus();
      int row = list->Model()->FindRow(QStringLiteral("photo.jpg"));
      // Without a photo.jpg, the third row is used when there are more than two rows, otherwise
      // the first.
      if (row < 0) row = list->Model()->rowCount() > 2 ? 2 : 0;
      list->SelectRow(row);
      auto* dlg = new CDiaCopyFiles(frame);
      dlg->SetCaption(QStringLiteral("Copy Files"));
      std::vector<std::string> names{list->Model()->Row(row).name.toStdString()};
      dlg->SetLabel(QString::fromStdString(panes::TransferLabel("Copy", list->Folder().toStdString(), names)));
      dlg->SetTarget(frame->RightExplorer()->CurrentFolder() + QLatin1Char('/') + list->Model()->Row(row).name);
      dlg->SetConfirmKey(frame->HotKeyName(frame->HotKeyCode(5)), nullptr);
      dlg->show();
      dlg->move(frame->mapToGlobal(QPoint(frame->width() / 2 - dlg->width() / 2, frame->height() / 3)));
      QTimer::singleShot(300, frame, [frame, dlg] { Save(WithDialog(frame, dlg)); });
      return;
    }
    if (kind == QLatin1String("undo") || kind == QLatin1String("clean")) {
      frame->OnCommand(kind == QLatin1String("undo") ? ID_EDIT_UNDO : ID_CLEAN_BACKUPS);
      QTimer::singleShot(500, frame, [frame] { Save(frame->grab()); });
      return;
    }
    if (kind == QLatin1String("decision")) {
      // the decisions a copy of the left pane's files onto the right pane's would ask for
      static std::vector<CFileInfo> items;
      // Both vectors are static because the dialog keeps pointers to the records, and each record
      // keeps a pointer to its item, after this lambda returns.
      static std::vector<SCopyResult> records;
      const QString from = frame->LeftExplorer()->CurrentFolder(), to = frame->RightExplorer()->CurrentFolder();
      std::vector<qplat::SFileData> list;
      qplat::ListFolder(from.toStdString(), list);
      // Reserving the full count before the loop keeps the vector from reallocating, so the &item
      // stored in each record stays valid; at most six entries are taken anyway.
      items.reserve(list.size());
      records.reserve(list.size());
      const int compares[] = {qcopy::kCompareNewer, qcopy::kCompareOlder, qcopy::kCompareSame};
      for (const auto& d : list) {
        if (items.size() == 6) break;
        CFileInfo& item = items.emplace_back();
        item.SetFindData(d);
        item.m_Path = from.toStdString() + "/" + d.name;
        item.m_SecondPath = to.toStdString() + "/" + d.name;
        SCopyResult& r = records.emplace_back();
        r.m_Item = &item;
        r.m_Error = d.IsFolder() ? qcopy::kErrFolderExists : 80;
        // The size is read after emplace_back, so the first record gets kCompareOlder, the second
        // kCompareSame, the third kCompareNewer, and then the cycle starts again.
        r.m_Compare = compares[records.size() % 3];
        r.m_Kind = qcopy::kKindToComputer;
        r.m_State = qcopy::kStateFailed;
        r.m_Message = d.IsFolder() ? qcopy::kTextFolderExists : "The file exists.";
      }
      auto* dlg = new CCopyAskDialog(frame);
      for (SCopyResult& r : records) dlg->AddRow(&r);
      dlg->resize(frame->width() - 80, 300);  // room for every column whole
      dlg->show();
      dlg->move(frame->mapToGlobal(QPoint(frame->width() / 2 - dlg->width() / 2, frame->height() / 4)));
      QTimer::singleShot(300, frame, [frame, dlg] { Save(WithDialog(frame, dlg)); });
      return;
    }
    if (kind == QLatin1String("collect")) {
      // the collect view once its run has ended, with its first two groups open
      frame->OnCommand(ID_START_COLLECT);
      // The collect run gets three seconds to end before up to its first two entries are opened
      // and laid out.
      QTimer::singleShot(3000, frame, [frame] {
        if (auto* bar = frame->findChild<CCoLeft*>()) {
          for (int i = 0; i < bar->EntryCount() && i < 2; ++i) bar->OpenEntry(i);
          bar->LayOut();
        }
        QTimer::singleShot(300, frame, [frame] { Save(frame->grab()); });
      });
      return;
    }
    if (kind == QLatin1String("panel")) {
      OutputWnd* panel = frame->Panel();
      frame->OnCommand(ID_COMMAND_EDIT);
      panel->setMinimumHeight(190);
      const QStringList texts = {QStringLiteral("ECHO 1+2"), QStringLiteral("ECHO 6*7; ECHO \"two panes\""),
                                 QStringLiteral("ECHO 1+2")};
      for (int i = 0; i < texts.size(); ++i) {
        // Each command goes in 300 ms after the one before it: at 0, 300 and 600 ms.
        QTimer::singleShot(300 * i, frame, [panel, t = texts[i]] {
          panel->InputBox()->setEditText(t);
          panel->RunInput();
        });
      }
      // With three texts, the picture is taken at 300 * 3 + 500 = 1400 ms, after the last
      // command's output.
      QTimer::singleShot(300 * static_cast<int>(texts.size()) + 500, frame, [frame] { Save(frame->grab()); });
      return;
    }
    Save(frame->grab());
  });
}
