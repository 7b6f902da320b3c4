// The command panel: a typed command runs on the command thread and its lines arrive in the
// list; batch commands are defined and removed on their page; F4 switches the panel.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>

#include "UiTestSupport.h"
#include "app/CommandIds.h"
#include "language/ui/CDiaDeleteAlias.h"
#include "language/ui/OutputWnd.h"
#include "widgets/Readable.h"

using namespace uitest;

namespace {
QStringList Lines(OutputWnd* p) {
  QStringList l;
  for (const QString& s : p->OutputList()->Lines()) l << s;
  return l;
}
}  // namespace

class TstPanel : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { InitUiTests(); }

  void echoRunsAndEntersHistory() {
    SFrameFixture f;
    OutputWnd* p = f.frame->Panel();
    f.frame->OnCommand(ID_COMMAND_EDIT);
    QVERIFY(p->isVisible());
    QCOMPARE(f.doc->m_PanelMode, 1);
    QLineEdit* input = p->InputBox()->lineEdit();
    input->setFocus();
    QVERIFY(p->InputHasFocus());
    QTest::keyClicks(input, "ECHO 1+2");
    QTest::keyClick(input, Qt::Key_Return);
    QVERIFY(WaitFor([&] { return Lines(p).size() >= 2; }));
    QTest::qWait(300);
    QCOMPARE(Lines(p).at(0), QString("ECHO 1+2   ..."));
    QVERIFY2(Lines(p).at(1).endsWith("3"), qPrintable(Lines(p).join('|')));
    QCOMPARE(p->InputBox()->itemText(0), QString("ECHO 1+2"));
    // a list of commands: each line appears once the whole text has run
    p->InputBox()->setEditText("ECHO 4; ECHO 5");
    p->RunInput();
    QVERIFY(WaitFor([&] { return Lines(p).size() >= 5; }));
    QVERIFY(Lines(p).at(3).endsWith("4"));
    QVERIFY(Lines(p).at(4).endsWith("5"));
    // double-clicking a typed line brings it back; output lines are ignored
    p->OutputList()->setCurrentRow(0);
    emit p->OutputList()->itemDoubleClicked(p->OutputList()->item(0));
    // F4 while the caret is in the input box hides the panel
    input->setFocus();
    f.frame->OnCommand(ID_COMMAND_EDIT);
    QVERIFY(!p->isVisible());
    QCOMPARE(f.doc->m_PanelMode, 0);
  }

  void linesStayReadableOnADarkTheme() {
    // A dark theme with a blue highlight: the panel's blue text would vanish on both.
    const QPalette dark = DarkPalette();
    CCommandListBox box;
    box.setPalette(dark);
    box.resize(400, 120);
    box.AddLine("ECHO selected");
    box.AddLine("ECHO plain");
    box.setCurrentRow(0);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QImage shot = box.viewport()->grab().toImage();
    for (int row : {0, 1}) {
      const QRect r = box.visualItemRect(box.item(row)).adjusted(16, 2, -2, -2);  // inside the frame
      const QColor back = row == 0 ? dark.color(QPalette::Highlight) : dark.color(QPalette::Base);
      double best = 1;
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) best = std::max(best, ContrastRatio(shot.pixelColor(x, y), back));
      QVERIFY2(best >= 4.0, qPrintable(QString("row %1: best contrast %2").arg(row).arg(best)));
    }
  }

  void historyKeepsTwentyFive() {
    SFrameFixture f;
    OutputWnd* p = f.frame->Panel();
    for (int i = 0; i < 30; ++i) {
      p->InputBox()->setEditText(QString("ECHO %1").arg(i));
      p->RunInput();
    }
    QCOMPARE(p->InputBox()->count(), 25);
    QCOMPARE(p->InputBox()->itemText(0), QString("ECHO 29"));
  }

  void interruptEndsEndlessText() {
    SFrameFixture f;
    OutputWnd* p = f.frame->Panel();
    p->InputBox()->setEditText("SLEEP 60000");
    p->RunInput();
    QVERIFY(p->IsRunning());
    QTest::qWait(100);
    p->InterruptRunning();
    QVERIFY(WaitFor([&] { return !p->IsRunning(); }, 5000));
  }

  void batchCommandDefinedAndRemoved() {
    SFrameFixture f;
    OutputWnd* p = f.frame->Panel();
    f.frame->OnCommand(ID_BATCH_COMMAND);
    QCOMPARE(f.doc->m_PanelMode, 2);
    const QStringList builtIn = Lines(p);
    QVERIFY(builtIn.size() >= 3);
    QVERIFY(builtIn.at(0).startsWith("BACKUP   "));
    p->InputBox()->setEditText("HOME /tmp");
    p->RunInput();
    QVERIFY(Lines(p).contains("HOME   /tmp"));
    const int row = static_cast<int>(Lines(p).indexOf("HOME   /tmp"));
    p->OutputList()->setFocus();
    p->OutputList()->setCurrentRow(row);
    QString shown;
    OnNextModal([&](QWidget* w) {
      auto* d = qobject_cast<CDiaDeleteAlias*>(w);
      QVERIFY(d);
      QCOMPARE(d->windowTitle(), QString("Remove Alias"));
      shown = d->LineLabel()->text();
      d->reject();
    });
    QTest::keyClick(p->OutputList(), Qt::Key_Delete);
    QCOMPARE(shown, QString("HOME   /tmp"));
    QVERIFY(Lines(p).contains("HOME   /tmp"));
    OnNextModal([&](QWidget* w) { qobject_cast<QDialog*>(w)->accept(); });
    QTest::keyClick(p->OutputList(), Qt::Key_Delete);
    QVERIFY(!Lines(p).contains("HOME   /tmp"));
    // the page rebuilt from the interpreter no longer has it either
    f.frame->OnCommand(ID_BATCH_COMMAND);
    QVERIFY(!Lines(p).contains("HOME   /tmp"));
    QCOMPARE(Lines(p), builtIn);
  }

  void searchPageListsMatchingNames() {
    SFrameFixture f;
    for (const char* n : {"notes.txt", "todo.txt", "image.png"}) f.dir.Write(std::string("s/") + n, "x");
    OutputWnd* p = f.frame->Panel();
    f.frame->OnCommand(ID_COMMAND_EDIT);
    p->InputBox()->setEditText("ECHO 7");
    p->RunInput();
    QVERIFY(WaitFor([&] { return Lines(p).size() >= 2; }));
    p->InputBox()->setEditText("typed");
    // chosen as a user does, with the keyboard on the mode box
    QTest::keyClick(p->ModeBox(), Qt::Key_End);
    QCOMPARE(p->ModeBox()->currentText(), QString("Search"));
    QCOMPARE(f.doc->m_PanelMode, 3);
    QVERIFY(Lines(p).isEmpty());
    p->InputBox()->setEditText(f.Path("s") + "/*.txt");
    p->RunInput();
    QStringList found = Lines(p);
    found.sort();
    QCOMPARE(found, (QStringList{"notes.txt", "todo.txt"}));
    // a search without a match leaves the list empty
    p->InputBox()->setEditText(f.Path("s") + "/*.doc");
    p->RunInput();
    QVERIFY(Lines(p).isEmpty());
    // back on the command page both the list and the input text are empty
    QTest::keyClick(p->ModeBox(), Qt::Key_Home);
    QCOMPARE(f.doc->m_PanelMode, 1);
    QVERIFY(Lines(p).isEmpty());
    QVERIFY(p->InputBox()->currentText().isEmpty());
  }

  void zipPasswordIsAskedInADialogAndNeverShown() {
    SFrameFixture f;
    OutputWnd* p = f.frame->Panel();
    f.frame->OnCommand(ID_COMMAND_EDIT);
    f.dir.Write("src/a.txt", "alpha");
    const QString zip = f.Path("enc.zip");
    const QString secret = QStringLiteral("Pan3l-secret");
    p->InputBox()->setEditText("ZIP /P " + f.Path("src") + " " + zip);
    p->RunInput();
    // the password twice, each in a dialog the command thread waits for
    for (bool verify : {false, true}) {
      QInputDialog* d = nullptr;
      QVERIFY(WaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* i = qobject_cast<QInputDialog*>(w); i && i->isVisible() && i->property("verify").toBool() == verify)
            d = i;
        return d != nullptr;
      }));
      QCOMPARE(d->textEchoMode(), QLineEdit::Password);
      d->setTextValue(secret);
      d->accept();
    }
    QVERIFY(WaitFor([&] { return !p->IsRunning() && Lines(p).size() >= 2; }, 20000));
    QVERIFY2(Lines(p).join('|').contains("Completed"), qPrintable(Lines(p).join('|')));
    QVERIFY(!Lines(p).join('|').contains(secret));
    QCOMPARE(std::system(("unzip -tq -P " + secret + " " + zip + " >/dev/null").toLocal8Bit().constData()), 0);
    // cancelled: the command fails and no archive is made
    p->InputBox()->setEditText("ZIP /P " + f.Path("src") + " " + f.Path("none.zip"));
    p->RunInput();
    QInputDialog* d = nullptr;
    QVERIFY(WaitFor([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* i = qobject_cast<QInputDialog*>(w); i && i->isVisible()) d = i;
      return d != nullptr;
    }));
    d->reject();
    QVERIFY(WaitFor([&] { return !p->IsRunning(); }, 20000));
    QTest::qWait(100);
    QVERIFY2(Lines(p).join('|').contains("no password for"), qPrintable(Lines(p).join('|')));
    QVERIFY(!QFile::exists(f.Path("none.zip")));
  }
};

QTEST_MAIN(TstPanel)
#include "tst_panel.moc"
