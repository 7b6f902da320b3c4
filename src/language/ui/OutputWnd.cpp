#include "language/ui/OutputWnd.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

#include "document/CKORDEXDoc.h"
#include "language/CPatternFileList.h"

namespace {

constexpr int kHistoryMax = 25;
const QColor kTextColour(0x50, 0x50, 0xC8);

// Draws an output line: highlight when selected, a red frame on the focused line, the text
// in the panel's blue, 15 pixels in.
class CLineDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
    p->save();
    const bool selected = opt.state & QStyle::State_Selected;
    p->fillRect(opt.rect, selected ? opt.palette.highlight() : opt.palette.base());
    if (opt.state & QStyle::State_HasFocus) {
      p->setPen(QColor(255, 0, 0));
      p->drawRect(opt.rect.adjusted(0, 0, -1, -1));
    }
    p->setPen(kTextColour);
    p->setFont(opt.font);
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
  setUniformItemSizes(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

int CCommandListBox::AddLine(const QString& text) {
  m_Lines.push_back(text);
  addItem(text);
  return count() - 1;
}

void CCommandListBox::AddAliasLine(const QString& name, const QString& script) {
  m_ListMode = 2;
  AddLine(name + QStringLiteral("   ") + script);
}

void CCommandListBox::ClearLines() {
  m_Lines.clear();
  clear();
}

void CCommandListBox::RemoveLine(int row) {
  if (row < 0 || row >= count()) return;
  delete takeItem(row);
  m_Lines.erase(m_Lines.begin() + row);
}

void CCommandListBox::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Delete && !e->isAutoRepeat()) emit deleteRequested();
  QListWidget::keyPressEvent(e);
}

void CCommandListBox::contextMenuEvent(QContextMenuEvent* e) {
  if (m_ListMode != 1) return;
  QMenu menu(this);
  QMenu* info = menu.addMenu(QStringLiteral("Commands Info"));
  info->addAction(QStringLiteral("&Clean All"), this, [this] {
    if (m_ListMode == 1) ClearLines();
  });
  info->exec(e->globalPos());
}

// ---------------------------------------------------------------- panel

OutputWnd::OutputWnd(CKORDEXDoc* doc, QWidget* parent) : QWidget(parent), m_Doc(doc) {
  setObjectName(QStringLiteral("OutputWnd"));
  m_RowHeight = QFontMetrics(font()).height() + 10;
  m_ModeBox = new QComboBox(this);
  m_ModeBox->setObjectName(QStringLiteral("ModeBox35025"));
  m_ModeBox->addItems({QStringLiteral("Command"), QStringLiteral("Batch Command(Alias)"), QStringLiteral("Search")});
  m_ModeBox->setCurrentIndex(0);
  m_RunButton = new QPushButton(QStringLiteral("OK"), this);
  m_RunButton->setObjectName(QStringLiteral("RunButton35026"));
  m_InputBox = new QComboBox(this);
  m_InputBox->setObjectName(QStringLiteral("InputBox35027"));
  m_InputBox->setEditable(true);
  m_InputBox->setInsertPolicy(QComboBox::NoInsert);
  m_InputBox->setMaxVisibleItems(kHistoryMax);
  m_OutputList = new CCommandListBox(this);
  m_OutputList->setObjectName(QStringLiteral("OutputList35023"));
  setMinimumHeight(m_RowHeight + 20);

  connect(m_RunButton, &QPushButton::clicked, this, [this] { RunInput(); });
  connect(m_InputBox->lineEdit(), &QLineEdit::returnPressed, this, [this] {
    if (!m_InputBox->currentText().isEmpty()) RunInput();
  });
  connect(m_ModeBox, QOverload<int>::of(&QComboBox::activated), this, [this](int) { OnModeChange(); });
  connect(m_OutputList, &QListWidget::itemDoubleClicked, this, [this] { OnDoubleClick(); });
  connect(m_OutputList, &CCommandListBox::deleteRequested, this, [this] { OnDeleteAlias(); });
}

OutputWnd::~OutputWnd() = default;

void OutputWnd::resizeEvent(QResizeEvent*) {
  const int W = width(), H = height(), R = m_RowHeight;
  m_ModeBox->setGeometry(0, 0, m_ModeBoxWidth, R);
  m_RunButton->setGeometry(W - m_ButtonWidth, 0, m_ButtonWidth, R);
  m_InputBox->setGeometry(m_ModeBoxWidth + 1, 0, std::max(0, W - m_ButtonWidth - m_ModeBoxWidth - 1), R);
  m_OutputList->setGeometry(0, R + 1, W, std::max(0, H - (R + 1)));
}

int OutputWnd::Message1754(int wParam) {
  switch (wParam) {
    case 0: return m_InputBox->lineEdit()->hasFocus() ? 1 : 0;
    case 1:
      m_ModeBox->setCurrentIndex(0);
      OnModeChange();
      return 0;
    case 2:
      m_ModeBox->setCurrentIndex(1);
      OnModeChange();
      return 1;
    default: return wParam;
  }
}

void OutputWnd::OnModeChange() {
  m_OutputList->ClearLines();
  switch (m_ModeBox->currentIndex()) {
    case 0:
      if (m_Doc->m_PanelMode != 1) {
        m_Doc->m_PanelMode = 1;
        m_InputBox->setEditText(QString());
      }
      break;
    case 1: m_Doc->m_PanelMode = 2; break;
    case 2: m_Doc->m_PanelMode = 3; break;
    default: break;
  }
  m_InputBox->setFocus(Qt::OtherFocusReason);
}

void OutputWnd::RunInput() {
  const QString text = m_InputBox->currentText();
  switch (m_ModeBox->currentIndex()) {
    case 0: {
      m_OutputList->SetListMode(1);
      int row = m_OutputList->AddLine(text + QStringLiteral("   ..."));
      m_OutputList->setCurrentRow(row);
      const bool full = m_InputBox->count() >= kHistoryMax;
      m_InputBox->insertItem(0, text);
      if (full) m_InputBox->removeItem(kHistoryMax - 1);
      m_InputBox->setEditText(text);
      break;
    }
    case 1: OnModeChange(); break;
    case 2: {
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

void OutputWnd::OnDeleteAlias() {}
