/*
 * Writes a snapshot of the window as one compact JSON object every 150 ms to the file named by
 * QUILLET_UI_PROBE. CUiProbe's timer calls Write, which gathers the focus, the modal and other
 * top-level windows, open menus, both panes, the left view, the drive bar, the status, the command
 * panel, the collect view and the operations panels. WindowOf, PaneOf and TreeRowsOf build the
 * parts, and every rectangle is in global screen coordinates through RectOf. QSaveFile replaces
 * the file as a whole, so a reader sees a complete snapshot, never a half-written one.
 */
#include "app/UiProbe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QSaveFile>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

#include "app/CMainFrame.h"
#include "language/ui/OutputWnd.h"
#include "panes/ui/CCJShellList.h"
#include "panes/ui/CExplorer.h"
#include "collect/ui/CCollect.h"
#include "collect/ui/CControlPanel.h"
#include "panes/ui/CCoListCtrl.h"
#include "transfer/ui/CCopyToUSBView.h"
#include "transfer/ui/CUSBControl.h"

namespace {

QJsonArray RectOf(const QWidget* w) {
  const QPoint tl = w->mapToGlobal(QPoint(0, 0));
  return QJsonArray{tl.x(), tl.y(), w->width(), w->height()};
}

// Maps a rectangle given in w's coordinates: with w at global (100, 200), r = (0, 40, 300, 20)
// gives [100, 240, 300, 20].
QJsonArray RectOf(const QWidget* w, const QRect& r) {
  const QPoint tl = w->mapToGlobal(r.topLeft());
  return QJsonArray{tl.x(), tl.y(), r.width(), r.height()};
}

// Class name and object name are joined by a colon, so a widget without an object name gives for
// example "QLineEdit:"; the result is empty for null.
QString NameOf(const QObject* o) {
  if (!o) return {};
  return QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(':') + o->objectName();
}

// The rows of a view's lists: every column's text, the tick where there is one, and where the
// row is on the screen while it can be seen.
QJsonArray TreeRowsOf(QWidget* view) {
  // Only visible QTreeWidget children anywhere below view are read, and only their top-level
  // items, so nested rows are not listed; "ticked" comes from column 0 alone, and "rect" is left
  // out for rows scrolled out of the viewport.
  QJsonArray lists;
  for (QTreeWidget* t : view->findChildren<QTreeWidget*>()) {
    if (!t->isVisible()) continue;
    QJsonArray rows;
    const QRect seen = t->viewport()->rect();
    for (int i = 0; i < t->topLevelItemCount(); ++i) {
      QTreeWidgetItem* it = t->topLevelItem(i);
      QJsonArray texts;
      for (int c = 0; c < t->columnCount(); ++c) texts.append(it->text(c));
      QJsonObject row{{"texts", texts}};
      if (it->flags() & Qt::ItemIsUserCheckable) row["ticked"] = it->checkState(0) == Qt::Checked;
      const QRect r = t->visualItemRect(it);
      if (r.intersects(seen)) row["rect"] = RectOf(t->viewport(), r);
      rows.append(row);
    }
    lists.append(QJsonObject{{"name", t->objectName()}, {"rows", rows}});
  }
  return lists;
}

// A dialog or other window: its title, texts, editable text and buttons, the rows of its lists.
QJsonObject WindowOf(QWidget* w) {
  QJsonObject o;
  o["class"] = NameOf(w);
  o["title"] = w->windowTitle();
  o["rect"] = RectOf(w);
  o["visible"] = w->isVisible();
  o["modal"] = w->isModal();
  QJsonArray texts;
  // A QMessageBox's main text comes first, ahead of its visible non-empty labels.
  if (auto* box = qobject_cast<QMessageBox*>(w)) texts.append(box->text());
  for (QLabel* l : w->findChildren<QLabel*>())
    if (l->isVisible() && !l->text().isEmpty()) texts.append(l->text());
  o["texts"] = texts;
  QJsonArray edits;
  for (QLineEdit* e : w->findChildren<QLineEdit*>())
    if (e->isVisible()) edits.append(e->text());
  o["edits"] = edits;
  QJsonArray buttons;
  for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
    if (!b->isVisible()) continue;
    QJsonObject button{
        {"text", b->text()}, {"rect", RectOf(b)}, {"enabled", b->isEnabled()}, {"name", b->objectName()}};
    // The "checked" field appears only on checkable buttons, so a reader can tell a plain button
    // from an unticked one.
    if (b->isCheckable()) button["checked"] = b->isChecked();
    buttons.append(button);
  }
  o["buttons"] = buttons;
  QJsonArray bars;
  for (QProgressBar* p : w->findChildren<QProgressBar*>())
    if (p->isVisible()) bars.append(QJsonObject{{"value", p->value()}, {"maximum", p->maximum()}});
  o["progress"] = bars;
  o["lists"] = TreeRowsOf(w);
  return o;
}

QJsonObject PaneOf(CExplorer* pane) {
  QJsonObject o;
  if (!pane) return o;
  CCJShellList* list = pane->List();
  o["folder"] = list->Folder();
  o["rect"] = RectOf(list->viewport());
  o["focus"] = list->hasFocus();
  o["loading"] = list->Model()->IsLoading();
  QJsonArray rows;
  const QRect view = list->viewport()->rect();
  for (int r = 0; r < list->Model()->rowCount(); ++r) {
    const QRect rr = list->visualRect(list->Model()->index(r, 0));
    QJsonObject row{{"name", list->Model()->Row(r).name},
                    {"selected", list->IsRowSelected(r)},
                    {"current", r == list->FocusedRow()}};
    if (rr.intersects(view)) row["rect"] = RectOf(list->viewport(), rr);
    rows.append(row);
  }
  o["rows"] = rows;
  return o;
}

class CUiProbe : public QObject {
 public:
  // Parented to the frame, the probe is deleted with it; the timer starts at once, so the first
  // snapshot comes 150 ms after construction.
  CUiProbe(CMainFrame* frame, const QString& file) : QObject(frame), m_Frame(frame), m_File(file) {
    m_Timer.setInterval(150);
    connect(&m_Timer, &QTimer::timeout, this, [this] { Write(); });
    m_Timer.start();
  }

 private:
  void Write() {
    QJsonObject o;
    // The counter is incremented before use, so the first snapshot has seq 1.
    o["seq"] = ++m_Seq;
    QWidget* focus = QApplication::focusWidget();
    o["focus"] = NameOf(focus);
    o["focusParent"] = focus ? NameOf(focus->parentWidget()) : QString();
    o["active"] = NameOf(QApplication::activeWindow());
    QWidget* modal = QApplication::activeModalWidget();
    o["modal"] = modal ? QJsonValue(WindowOf(modal)) : QJsonValue();
    QJsonArray windows;
    // The frame, menus and tool tips are left out here; menus are listed separately below, with
    // only their title and place.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w != m_Frame && !w->inherits("QMenu") && !w->inherits("QTipLabel"))
        windows.append(WindowOf(w));
    o["windows"] = windows;
    QJsonArray menus;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->inherits("QMenu"))
        menus.append(QJsonObject{{"title", w->windowTitle()}, {"rect", RectOf(w)}});
    o["menus"] = menus;
    o["frame"] = RectOf(m_Frame);
    o["left"] = PaneOf(m_Frame->LeftExplorer());
    o["right"] = PaneOf(m_Frame->RightExplorer());
    if (QWidget* view = m_Frame->LeftViewWidget(); view && view->isVisible()) {
      QJsonObject v = WindowOf(view);
      // The class is replaced by the bare class name, without the object name that NameOf adds.
      v["class"] = QString::fromLatin1(view->metaObject()->className());
      o["leftView"] = v;
    }
    if (CUSBControl* bar = m_Frame->USBControl()) {
      // the drive bar: its buttons and boxes (drives, Copy to, the options), info and capacity
      QJsonObject b = WindowOf(bar);
      b["info"] = bar->InfoText();
      b["capacity"] = bar->CapacityCaption();
      b["busy"] = bar->Busy();
      o["driveBar"] = b;
    }
    o["status"] = m_Frame->StatusText();
    if (OutputWnd* panel = m_Frame->Panel()) {
      QJsonArray lines;
      for (int i = 0; i < panel->OutputList()->count(); ++i) lines.append(panel->OutputList()->item(i)->text());
      o["panel"] = QJsonObject{{"visible", panel->isVisible()},
                               {"input", RectOf(panel->InputBox())},
                               {"inputText", panel->InputBox()->currentText()},
                               {"lines", lines}};
    }
    if (auto* view = m_Frame->findChild<CCollect*>()) {
      // the collect view: the paths its list shows and whether a run goes on
      QJsonArray rows;
      CCoListCtrl* list = view->List();
      for (int i = 0; i < list->topLevelItemCount(); ++i) rows.append(list->PathOfRow(i));
      o["collect"] = QJsonObject{{"rows", rows}, {"busy", view->TopBar()->Busy()}, {"rect", RectOf(list->viewport())}};
    }
    QJsonArray ops;
    // Operations panels are found by object name, not by type, and only visible ones are written.
    for (QWidget* w : m_Frame->findChildren<QWidget*>(QStringLiteral("COperationsPanel")))
      if (w->isVisible()) ops.append(WindowOf(w));
    o["operations"] = ops;
    QSaveFile f(m_File);
    // When the file can't be opened, this tick writes nothing and the next one tries again; seq
    // has still advanced, so a gap in it shows a skipped write.
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
    f.commit();
  }

  QPointer<CMainFrame> m_Frame;
  QString m_File;
  QTimer m_Timer;
  qint64 m_Seq = 0;
};

}  // namespace

void StartUiProbe(CMainFrame* frame) {
  const QString file = qEnvironmentVariable("QUILLET_UI_PROBE");
  // Without the variable or a frame, nothing is started; the probe is not kept here, since its
  // parent frame owns it.
  if (file.isEmpty() || !frame) return;
  new CUiProbe(frame, file);
}
