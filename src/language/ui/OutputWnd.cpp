/*
 * Runs the command panel. Typed text is logged and posted to one worker thread, created on the
 * first command, and the worker's log records come back through the sink as queued calls that
 * append them to the output list. The page box switches between commands, the alias list and a
 * file search; all three share one list, which is cleared on every switch. The sink's two atomics
 * link the threads: m_Outstanding counts texts posted and not yet finished, which IsRunning and
 * Shutdown rely on, and m_Closing stops further posts. The worker's password requests are answered
 * by dialogs opened on this thread through a shared one-shot promise.
 */
#include "language/ui/OutputWnd.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QPushButton>
#include <QStyledItemDelegate>

#include "document/CKORDEXDoc.h"
#include "language/CCommandH.h"
#include "language/CCommandThread.h"
#include "language/CPatternFileList.h"
#include "language/FormatLogLine.h"
#include "language/ui/CDiaDeleteAlias.h"
#include "widgets/Readable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>

#include <chrono>
#include <future>
#include <optional>

namespace {

// Caps the input history; RunInput also uses it when it trims the list, and the drop-down shows
// this many entries without scrolling.
constexpr int kHistoryMax = 25;
const QColor kTextColour(0x50, 0x50, 0xC8);

// Draws an output line: highlight when selected, a red frame on the focused line, the text
// in the panel's blue, 15 pixels in.
class CLineDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
    // Saving and restoring brackets the pen and font changes, so the next item starts from the
    // painter's own state.
    p->save();
    const bool selected = opt.state & QStyle::State_Selected;
    p->fillRect(opt.rect, selected ? opt.palette.highlight() : opt.palette.base());
    if (opt.state & QStyle::State_HasFocus) {
      p->setPen(QColor(255, 0, 0));
      // The -1 adjustment keeps the frame's right and bottom edges inside the item's rectangle.
      p->drawRect(opt.rect.adjusted(0, 0, -1, -1));
    }
    // The panel's blue on the base, the palette's text for a selected line (blue on the
    // highlight could not be read) or where the theme's base is too dark for the blue.
    p->setPen(selected ? opt.palette.color(QPalette::HighlightedText)
                       : ReadableOn(kTextColour, opt.palette.color(QPalette::Base), opt.palette.color(QPalette::Text)));
    p->setFont(opt.font);
    // Single-line text is clipped at the right, not wrapped; the always-on horizontal scroll bar
    // stays available for long lines.
    p->drawText(opt.rect.adjusted(15, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                index.data(Qt::DisplayRole).toString());
    p->restore();
  }
};

}  // namespace

// ---------------------------------------------------------------- output list

CCommandListBox::CCommandListBox(QWidget* parent) : QListWidget(parent) {
  setObjectName(QStringLiteral("CCommandListBox"));
  setItemDelegate(new CLineDelegate(this));
  // Every row is one line in the same font, so uniform sizes let the view skip measuring each
  // item.
  setUniformItemSizes(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

int CCommandListBox::AddLogRecord(const SOutputLine& record) {
  // Mode 1 marks the list as the command log, which is the only mode that offers the context menu.
  m_ListMode = 1;
  std::optional<std::string> last;
  // FormatLogLine gets the last displayed line, or nothing on an empty list, to format the new
  // record against. An empty result adds no row and returns -1.
  if (!m_Lines.empty()) last = m_Lines.back().toStdString();
  std::optional<std::string> line = FormatLogLine(record, last);
  if (!line) return -1;
  return AddLine(QString::fromStdString(*line));
}

// m_Lines and the widget's items are appended together, so a row index means the same line in
// both; returns that new row.
int CCommandListBox::AddLine(const QString& text) {
  m_Lines.push_back(text);
  addItem(text);
  return count() - 1;
}

void CCommandListBox::AddAliasLine(const QString& name, const QString& script) {
  m_ListMode = 2;
  // Name and script are separated by three blanks; OnDeleteAlias later cuts the name off at the
  // first blank.
  AddLine(name + QStringLiteral("   ") + script);
}

void CCommandListBox::ClearLines() {
  m_Lines.clear();
  clear();
}

// Out-of-range rows are ignored. takeItem only detaches the item, so it is deleted here, and the
// erase keeps m_Lines aligned with the rows.
void CCommandListBox::RemoveLine(int row) {
  if (row < 0 || row >= count()) return;
  delete takeItem(row);
  m_Lines.erase(m_Lines.begin() + row);
}

void CCommandListBox::keyPressEvent(QKeyEvent* e) {
  // Auto-repeat is ignored, so holding Delete asks only once; the base handler still runs for
  // navigation.
  if (e->key() == Qt::Key_Delete && !e->isAutoRepeat()) emit deleteRequested();
  QListWidget::keyPressEvent(e);
}

void CCommandListBox::contextMenuEvent(QContextMenuEvent* e) {
  if (m_ListMode != 1) return;
  QMenu menu(this);
  QMenu* info = menu.addMenu(tr("Commands Info"));
  // The action checks the mode again when it fires rather than relying on the check made before
  // the menu opened.
  info->addAction(tr("&Clean All"), this, [this] {
    if (m_ListMode == 1) ClearLines();
  });
  // Only the submenu is executed, at the cursor, so the empty outer menu never appears.
  info->exec(e->globalPos());
}

// ---------------------------------------------------------------- panel

// Each finished text's records are copied to the panel's thread; the worker never waits for
// the window, so closing the window cannot deadlock with a text that is still running.
class OutputWnd::COutputSink : public ICommandOutputSink {
 public:
  explicit COutputSink(OutputWnd* panel) : m_Panel(panel) {}
  // Runs on the worker thread. The records are moved out and the caller's vector is left empty.
  // The counter drops before the closing check, so Shutdown's wait loop still sees the text finish
  // while closing.
  void TextFinished(const std::string&, std::vector<SOutputLine>& records) override {
    std::vector<SOutputLine> copy = std::move(records);
    records.clear();
    m_Outstanding.fetch_sub(1);
    if (m_Closing.load()) return;
    // If the panel is destroyed before the queued call runs, the QPointer is null and the records
    // are dropped.
    QPointer<OutputWnd> panel(m_Panel);
    QMetaObject::invokeMethod(
        m_Panel,
        [panel, copy = std::move(copy)]() mutable {
          if (panel) panel->TakeRecords(std::move(copy));
        },
        Qt::QueuedConnection);
  }
  // Set by Shutdown; it stops new posts and ends any password wait.
  std::atomic<bool> m_Closing{false};
  // Raised by RunInput before each Post and lowered by TextFinished; Shutdown also takes off the
  // texts that were still queued.
  std::atomic<int> m_Outstanding{0};  // texts posted and not finished yet

 private:
  OutputWnd* m_Panel;
};

// The interpreter works on the document, and the sink points back at this panel. No worker exists
// until the first command is run.
OutputWnd::OutputWnd(CKORDEXDoc* doc, QWidget* parent)
    : QWidget(parent),
      m_Doc(doc),
      m_Interpreter(std::make_unique<CCommandH>(*doc)),
      m_Sink(std::make_unique<COutputSink>(this)) {
  setObjectName(QStringLiteral("OutputWnd"));
  // Ten pixels above the font height; resizeEvent uses this as the height of the top row.
  m_RowHeight = QFontMetrics(font()).height() + 10;
  m_ModeBox = new QComboBox(this);
  m_ModeBox->setObjectName(QStringLiteral("ModeBox35025"));
  m_ModeBox->addItems({tr("Command"), tr("Batch Command(Alias)"), tr("Search")});
  m_ModeBox->setCurrentIndex(0);
  m_RunButton = new QPushButton(tr("OK"), this);
  m_RunButton->setObjectName(QStringLiteral("RunButton35026"));
  m_InputBox = new QComboBox(this);
  m_InputBox->setObjectName(QStringLiteral("InputBox35027"));
  m_InputBox->setEditable(true);
  // NoInsert leaves the history entirely to RunInput, which adds entries newest-first.
  m_InputBox->setInsertPolicy(QComboBox::NoInsert);
  m_InputBox->setMaxVisibleItems(kHistoryMax);
  m_OutputList = new CCommandListBox(this);
  m_OutputList->setObjectName(QStringLiteral("OutputList35023"));
  // Leaves room for the top row plus 20 pixels of the list.
  setMinimumHeight(m_RowHeight + 20);

  connect(m_RunButton, &QPushButton::clicked, this, [this] { RunInput(); });
  // Enter is taken here: the combo box would pass it to its edit field a second time. Real
  // key presses reach the combo box (it holds the focus and hands keys to its edit field
  // directly), while a key sent to the edit field arrives there: both are watched.
  m_InputBox->installEventFilter(this);
  m_InputBox->lineEdit()->installEventFilter(this);
  connect(m_ModeBox, QOverload<int>::of(&QComboBox::activated), this, [this](int) { OnModeChange(); });
  connect(m_OutputList, &QListWidget::itemDoubleClicked, this, [this] { OnDoubleClick(); });
  connect(m_OutputList, &CCommandListBox::deleteRequested, this, [this] { OnDeleteAlias(); });
  // Escape in the input box or the list ends a running text (an endless loop, a long SLEEP)
  auto* interrupt = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(interrupt, &QShortcut::activated, this, [this] {
    // Escape does nothing unless a posted text is still unfinished.
    if (IsRunning()) InterruptRunning();
  });
  // The interpreter calls this from the worker thread; it blocks in AskPasswordForWorker until an
  // answer, an interrupt or closing.
  m_Interpreter->SetPasswordSource([this](const std::string& prompt, bool confirm, std::string& password) {
    return AskPasswordForWorker(prompt, confirm, password);
  });
}

// A one-shot answer. The dialog and the waiting thread may both try to give it; the exchange lets
// only the first one set the promise, because setting a promise twice throws.
struct SPasswordAnswer {
  std::promise<std::optional<std::string>> promise;
  std::atomic<bool> given{false};
  void Give(std::optional<std::string> value) {
    if (!given.exchange(true)) promise.set_value(std::move(value));
  }
};

// Runs on the worker thread. It queues the dialog onto this object's thread, then polls the future
// every 50 ms. Returns true only when a non-empty password was given.
bool OutputWnd::AskPasswordForWorker(const std::string& prompt, bool confirm, std::string& password) {
  auto answer = std::make_shared<SPasswordAnswer>();
  auto future = answer->promise.get_future();
  QPointer<OutputWnd> self(this);
  const QString text = QString::fromStdString(prompt);
  QMetaObject::invokeMethod(
      this,
      [self, answer, text, confirm] {
        // If the panel is already gone, an empty answer ends the worker's wait at once.
        if (self) self->OpenPasswordDialog(text, confirm, QString(), answer);
        else answer->Give(std::nullopt);
      },
      Qt::QueuedConnection);
  while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (m_Interpreter->Interrupted() || m_Sink->m_Closing.load()) {
      // Marking the answer as given makes a dialog that closes later give nothing, and makes
      // OpenPasswordDialog skip a dialog that has not opened yet.
      answer->Give(std::nullopt);
      return false;
    }
  }
  std::optional<std::string> value = future.get();
  if (!value) return false;
  password = std::move(*value);
  // A password that arrives empty still counts as failure.
  return !password.empty();
}

// With confirm set, the first dialog asks with the prompt and reopens itself with the typed text
// as first, showing a verify label. A mismatch starts again with the prompt prefixed. The dialog
// is non-modal and deletes itself on close.
void OutputWnd::OpenPasswordDialog(const QString& prompt, bool confirm, const QString& first, PasswordAnswer answer) {
  if (answer->given.load()) return;  // the text was interrupted meanwhile
  auto* d = new QInputDialog(this);
  d->setObjectName(QStringLiteral("ZipPasswordDialog"));
  d->setWindowTitle(tr("Password"));
  d->setLabelText(first.isEmpty() ? prompt : tr("Verify password: "));
  d->setProperty("verify", !first.isEmpty());
  d->setTextEchoMode(QLineEdit::Password);
  d->setAttribute(Qt::WA_DeleteOnClose);
  connect(d, &QInputDialog::finished, this, [this, d, answer, confirm, prompt, first](int result) {
    QString typed = d->textValue();
    // Clears the text held by the dialog as soon as it has been read.
    d->setTextValue(QString());
    // A cancel or an empty entry ends the request with no password.
    if (result != QDialog::Accepted || typed.isEmpty()) {
      answer->Give(std::nullopt);
    } else if (confirm && first.isEmpty()) {
      OpenPasswordDialog(prompt, confirm, typed, answer);
    } else if (confirm && typed != first) {
      OpenPasswordDialog(tr("The passwords differ. ") + prompt, confirm, QString(), answer);
    } else {
      answer->Give(typed.toStdString());
    }
    // Overwrites typed's characters before the local goes out of scope.
    typed.fill(QChar(0));
  });
  d->open();
}

// Shutdown joins the worker before the interpreter and sink that it uses are destroyed with the
// other members.
OutputWnd::~OutputWnd() { Shutdown(); }

void OutputWnd::SetPaneSink(ICommandPaneSink* sink) { m_Interpreter->SetPaneSink(sink); }

// True only when a worker exists and at least one posted text has not finished.
bool OutputWnd::IsRunning() const { return m_Worker && m_Sink->m_Outstanding.load() > 0; }

void OutputWnd::InterruptRunning() {
  if (m_Worker) m_Worker->Interrupt();
}

// Closing is set first, so late results are not posted and password waits end. The queued texts
// are counted and dropped, the running one is interrupted, events are served for up to 5 seconds
// so it can finish, and then the thread is joined.
void OutputWnd::Shutdown() {
  if (!m_Worker) return;
  m_Sink->m_Closing.store(true);
  // Read before Stop and subtracted after it, so the count left covers only the text that is
  // running.
  const int dropped = static_cast<int>(m_Worker->Waiting());
  m_Worker->Stop();
  m_Sink->m_Outstanding.fetch_sub(dropped);
  m_Worker->Interrupt();
  // the running text may be waiting for this thread (a folder shown in a pane): keep serving
  QElapsedTimer t;
  t.start();
  // The wait is capped at 5 seconds; Join follows either way.
  while (m_Sink->m_Outstanding.load() > 0 && t.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  m_Worker->Join();
  m_Worker.reset();
}

// Reached through the sink's queued call on this thread; the view scrolls only after a row was
// actually added.
void OutputWnd::TakeRecords(std::vector<SOutputLine> records) {
  for (const SOutputLine& r : records) {
    int row = m_OutputList->AddLogRecord(r);
    if (row >= 0) m_OutputList->scrollToBottom();
  }
}

void OutputWnd::ShowAliases() {
  // The mode is set before the lines are added, although AddAliasLine sets it again.
  m_OutputList->ClearLines();
  m_OutputList->SetListMode(2);
  for (const auto& [name, script] : m_Interpreter->Aliases())
    m_OutputList->AddAliasLine(QString::fromStdString(name), QString::fromStdString(script));
}

bool OutputWnd::eventFilter(QObject* o, QEvent* e) {
  // Enter is watched on both the combo box and its edit field. It is always swallowed, so empty
  // input runs nothing and is not passed on.
  if ((o == m_InputBox || o == m_InputBox->lineEdit()) && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      if (!m_InputBox->currentText().isEmpty()) RunInput();
      return true;
    }
  }
  return QWidget::eventFilter(o, e);
}

void OutputWnd::resizeEvent(QResizeEvent*) {
  // The mode box sits at the left (150 wide), the button at the right (30 wide), and the input box
  // fills the space between with a 1-pixel gap. For example, at W=400 the input box starts at
  // x=151 and is 219 wide. std::max keeps narrow panels from getting negative sizes.
  const int W = width(), H = height(), R = m_RowHeight;
  m_ModeBox->setGeometry(0, 0, m_ModeBoxWidth, R);
  m_RunButton->setGeometry(W - m_ButtonWidth, 0, m_ButtonWidth, R);
  m_InputBox->setGeometry(m_ModeBoxWidth + 1, 0, std::max(0, W - m_ButtonWidth - m_ModeBoxWidth - 1), R);
  m_OutputList->setGeometry(0, R + 1, W, std::max(0, H - (R + 1)));
}

bool OutputWnd::InputHasFocus() const { return m_InputBox->hasFocus() || m_InputBox->lineEdit()->hasFocus(); }

void OutputWnd::ShowPanelPage(int page) {
  // Only pages 1 and 2 are accepted; page n selects box index n-1, so the search page cannot be
  // reached here.
  if (page != 1 && page != 2) return;
  m_ModeBox->setCurrentIndex(page - 1);
  OnModeChange();
}

void OutputWnd::OnModeChange() {
  m_OutputList->ClearLines();
  // Box indexes 0, 1 and 2 set the document's panel mode to 1, 2 and 3. The input text is cleared
  // only when the command page is entered from another mode.
  switch (m_ModeBox->currentIndex()) {
    case 0:
      if (m_Doc->m_PanelMode != 1) {
        m_Doc->m_PanelMode = 1;
        m_InputBox->setEditText(QString());
      }
      break;
    case 1:
      m_Doc->m_PanelMode = 2;
      ShowAliases();
      break;
    case 2: m_Doc->m_PanelMode = 3; break;
    default: break;
  }
  m_InputBox->setFocus(Qt::OtherFocusReason);
}

void OutputWnd::RunInput() {
  const QString text = m_InputBox->currentText();
  switch (m_ModeBox->currentIndex()) {
    case 0: {
      // The typed text is logged first, with "   ..." appended, so the command appears above its
      // own output; that row becomes the current one.
      int row = m_OutputList->AddLogRecord(SOutputLine{0x8100, text.toStdString() + "   ..."});
      if (row >= 0) m_OutputList->setCurrentRow(row);
      // The worker is created on the first command and wired to the interpreter and sink before
      // Start.
      if (!m_Worker) {
        m_Worker = std::make_unique<CCommandThread>();
        m_Worker->SetInterpreter(m_Interpreter.get());
        m_Worker->SetSink(m_Sink.get());
        m_Worker->Start();
      }
      // Raised before Post, so a text that finishes quickly cannot bring the counter below zero or
      // slip past IsRunning.
      m_Sink->m_Outstanding.fetch_add(1);
      m_Worker->Post(text.toStdString());
      // Whether the history is full is checked before the new text goes in at the top; setEditText
      // keeps the text in the edit field after the insert.
      const bool full = m_InputBox->count() >= kHistoryMax;
      m_InputBox->insertItem(0, text);
      if (full) m_InputBox->removeItem(kHistoryMax - 1);
      m_InputBox->setEditText(text);
      break;
    }
    case 1:
      // batch commands must not change under a running text
      if (IsRunning()) {
        QMessageBox::information(this, QStringLiteral("Quillet"), tr("A command is still running."));
        return;
      }
      // The alias page is then shown again, so its list is rebuilt from the interpreter's aliases.
      m_Interpreter->SetAlias(std::nullopt, text.toStdString());
      m_ModeBox->setCurrentIndex(1);
      OnModeChange();
      break;
    case 2: {
      // Search fills a pattern list from the text and lists each entry; an empty name from
      // NextEntry ends the listing.
      CPatternFileList found;
      found.Fill(text.toStdString());
      m_OutputList->ClearLines();
      for (std::string n = found.NextEntry(); !n.empty(); n = found.NextEntry())
        m_OutputList->AddLine(QString::fromStdString(n));
      break;
    }
    default: break;
  }
}

void OutputWnd::OnDoubleClick() {
  QListWidgetItem* item = m_OutputList->currentItem();
  if (!item) return;
  QString line = item->text();
  switch (m_ModeBox->currentIndex()) {
    case 0: {
      // On the command page, the part before " -> " is taken, and lines that start with two blanks
      // are ignored. The line goes into the input box for editing and is not run.
      int arrow = line.indexOf(QStringLiteral(" -> "));
      if (arrow >= 0) line = line.left(arrow);
      if (line.startsWith(QStringLiteral("  "))) return;
      m_InputBox->setEditText(line);
      break;
    }
    case 1: m_InputBox->setEditText(line); break;
    default: break;
  }
}

void OutputWnd::OnDeleteAlias() {
  // Works only on the alias page and only on a row that is both current and selected.
  if (m_Doc->m_PanelMode != 2) return;
  const int row = m_OutputList->currentRow();
  if (row < 0 || !m_OutputList->currentItem() || !m_OutputList->currentItem()->isSelected()) return;
  const QString line = m_OutputList->item(row)->text();
  CDiaDeleteAlias dlg(line, this);
  if (dlg.exec() != QDialog::Accepted) return;
  // Checked after the confirmation, so it reflects the state at the moment of removal.
  if (IsRunning()) {
    QMessageBox::information(this, QStringLiteral("Quillet"), tr("A command is still running."));
    return;
  }
  m_OutputList->RemoveLine(row);
  // the name ends at a blank, a bracket or a line break
  int end = 0;
  while (end < line.size() && !QStringLiteral(" ({\r\n\t").contains(line[end])) ++end;
  m_Interpreter->SetAlias(std::nullopt, line.left(end).toStdString());
}
