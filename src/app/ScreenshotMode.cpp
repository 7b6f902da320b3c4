#include "app/ScreenshotMode.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include "app/CMainFrame.h"
#include "copyengine/ui/CDiaCopyFiles.h"
#include "language/ui/OutputWnd.h"
#include "panes/PaneTexts.h"
#include "panes/ui/CCJShellList.h"
#include "panes/ui/CExplorer.h"

namespace {

QString Target() { return qEnvironmentVariable("QUILLET_SCREENSHOT"); }
QString Kind() { return qEnvironmentVariable("QUILLET_SCREENSHOT_KIND", QStringLiteral("main")); }

void Save(const QPixmap& pm) {
  pm.save(Target());
  QTimer::singleShot(0, qApp, &QApplication::quit);
}

QPixmap WithDialog(CMainFrame* frame, QWidget* dialog) {
  QPixmap pm = frame->grab();
  QPainter p(&pm);
  QPoint at = dialog->mapToGlobal(QPoint(0, 0)) - frame->mapToGlobal(QPoint(0, 0));
  p.fillRect(QRect(at + QPoint(4, 4), dialog->size()), QColor(0, 0, 0, 60));
  p.drawPixmap(at, dialog->grab());
  p.setPen(QColor(28, 53, 89));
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
    if (kind == QLatin1String("panel")) {
      OutputWnd* panel = frame->Panel();
      frame->OnCommand(35028);
      panel->setMinimumHeight(190);
      const QStringList texts = {QStringLiteral("ECHO 1+2"), QStringLiteral("ECHO 6*7; ECHO \"two panes\""),
                                 QStringLiteral("ECHO 1+2")};
      for (int i = 0; i < texts.size(); ++i) {
        QTimer::singleShot(300 * i, frame, [panel, t = texts[i]] {
          panel->InputBox()->setEditText(t);
          panel->RunInput();
        });
      }
      QTimer::singleShot(300 * static_cast<int>(texts.size()) + 500, frame, [frame] { Save(frame->grab()); });
      return;
    }
    Save(frame->grab());
  });
}
