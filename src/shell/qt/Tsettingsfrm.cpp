#include "shell/qt/Tsettingsfrm.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <algorithm>

#include "config/SettingsRows.h"
#include "shell/SettingsCommands.h"

namespace ferrovane {
namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

QFont HeadingFont() {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(21);
  font.setBold(true);
  return font;
}

// The headings' font is wider than the fixed boxes allow where Tahoma is missing: widen the label
// around its centre, or from its left edge, rather than cut its text.
void FitHeading(QLabel* label, QRect box, bool centred) {
  label->setFont(HeadingFont());
  const QSize hint = label->sizeHint();
  const int width = std::max(box.width(), hint.width());
  const int left = centred ? box.center().x() - width / 2 : box.left();
  label->setGeometry(left, box.top(), width, std::max(box.height(), hint.height()));
}

QPushButton* MakeButton(QWidget* parent, const char* caption, QRect geometry) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setGeometry(geometry);
  // Enter in the edit box must not press a button behind the user's back.
  button->setAutoDefault(false);
  return button;
}

// A grid whose first row and column are fixed headings: a click on the heading row, or a key that
// would move there or onto the heading column, leaves the selection as it was (a plain table
// would empty it, and "&Change" would then do nothing).
class FixedHeadingGrid : public QTableWidget {
 public:
  using QTableWidget::QTableWidget;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (!OnHeadingRow(event)) QTableWidget::mousePressEvent(event);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (!OnHeadingRow(event)) QTableWidget::mouseDoubleClickEvent(event);
  }
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
    const QModelIndex to = QTableWidget::moveCursor(action, modifiers);
    if (!to.isValid()) return to;
    return model()->index(std::max(to.row(), 1), std::max(to.column(), 1));
  }

 private:
  bool OnHeadingRow(const QMouseEvent* event) const {
    return rowAt(event->position().toPoint().y()) == 0;
  }
};

// The headings are shown like fixed cells: neither selectable nor editable. `rows` lists the rows
// below the first; each has a `heading`.
template <class Rows>
QTableWidget* MakeGrid(QWidget* parent, QRect geometry, const char* heading0, const char* heading1,
                       const Rows& rows, QAbstractItemView::SelectionBehavior behavior) {
  auto* grid = new FixedHeadingGrid(static_cast<int>(rows.size()) + 1, 2, parent);
  grid->setGeometry(geometry);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid->verticalHeader()->setDefaultSectionSize(24);
  grid->setColumnWidth(0, 133);
  grid->setColumnWidth(1, geometry.width() - 133);
  grid->setShowGrid(true);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(behavior);
  grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  const auto fixed = [grid](int row, int col, const char* text) {
    auto* item = new QTableWidgetItem(QString::fromUtf8(text));
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(grid->palette().button());
    grid->setItem(row, col, item);
  };
  fixed(0, 0, heading0);
  fixed(0, 1, heading1);
  for (int row = 1; row <= static_cast<int>(rows.size()); ++row) {
    fixed(row, 0, rows[static_cast<std::size_t>(row - 1)].heading);
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid->setItem(row, 1, item);
  }
  return grid;
}

}  // namespace

Tsettingsfrm::Tsettingsfrm(Modal& modal, const std::string& settingsFile, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Ferrovane - Settings"));
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  setFixedSize(878, 642);

  Label1 = new QLabel(QStringLiteral("Connection Data"), this);
  Label1->setAlignment(Qt::AlignCenter);
  FitHeading(Label1, QRect(160, 24, 174, 25), true);

  StringGrid1 = MakeGrid(this, QRect(32, 64, 553, 217), "Item", "Data", kConnRows,
                         QAbstractItemView::SelectRows);
  Button1 = MakeButton(this, "&Change", QRect(608, 64, 75, 25));

  Label2 = new QLabel(this);
  Label2->setTextFormat(Qt::PlainText);
  Label2->move(32, 300);
  Edit1 = new QLineEdit(this);
  Edit1->setGeometry(32, 319, 553, 21);
  Button2 = MakeButton(this, "Save", QRect(608, 317, 75, 25));

  Label3 = new QLabel(QStringLiteral("Local Files or Folders"), this);
  FitHeading(Label3, QRect(184, 360, 218, 25), false);

  StringGrid2 = MakeGrid(this, QRect(32, 408, 553, 169), "File or Folder", "Local File or Folder",
                         kLocalRows, QAbstractItemView::SelectItems);
  Button4 = MakeButton(this, "Find/Change", QRect(608, 408, 75, 25));
  Button3 = MakeButton(this, "C&lose", QRect(608, 599, 75, 25));

  // A click on a row's heading picks that row's value, as on the fixed column of a grid; it must
  // not leave the grid without a selection.
  for (QTableWidget* grid : {StringGrid1, StringGrid2}) {
    connect(grid, &QTableWidget::cellPressed, this, [grid](int row, int column) {
      if (column == 0 && row > 0) grid->setCurrentCell(row, 1);
    });
  }
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });

  FCommands = std::make_unique<SettingsCommands>(*this, modal, settingsFile);

  // "&Change" and "Find/Change" act on the first value row until the user picks another.
  StringGrid1->setCurrentCell(1, 1);
  StringGrid2->setCurrentCell(1, 1);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

Tsettingsfrm::~Tsettingsfrm() = default;

void Tsettingsfrm::SetCell(Grid grid, int row, const std::string& shown) {
  GridOf(grid)->item(row, 1)->setText(QString::fromStdString(shown));
}

QString Tsettingsfrm::CellValue(const QTableWidget* grid, int row) const {
  return Q(FCommands->CellValue(grid == StringGrid1 ? Grid::Connection : Grid::Local, row));
}

bool Tsettingsfrm::IsCellSelected(const QTableWidget* grid, int col, int row) {
  if (grid == nullptr) return false;
  const QList<QTableWidgetSelectionRange> ranges = grid->selectedRanges();
  if (ranges.isEmpty()) return false;
  // The selection rectangle: contiguous selection gives one range, a bounding box covers any.
  int left = ranges.front().leftColumn(), right = ranges.front().rightColumn();
  int top = ranges.front().topRow(), bottom = ranges.front().bottomRow();
  for (const auto& range : ranges) {
    left = std::min(left, range.leftColumn());
    right = std::max(right, range.rightColumn());
    top = std::min(top, range.topRow());
    bottom = std::max(bottom, range.bottomRow());
  }
  return left <= col && col <= right && top <= row && row <= bottom;
}

std::optional<std::pair<int, int>> Tsettingsfrm::SelectedRows(Grid grid) const {
  const QTableWidget* table = GridOf(grid);
  std::optional<std::pair<int, int>> rows;
  for (int row = 1; row < table->rowCount(); ++row) {
    if (!IsCellSelected(table, 1, row)) continue;
    if (!rows) rows.emplace(row, row);
    rows->second = row;
  }
  return rows;
}

void Tsettingsfrm::OpenEdit(const std::string& prompt, const std::string& text, bool masked) {
  Label2->setText(Q(prompt));
  Label2->adjustSize();
  Label2->show();
  Edit1->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
  Edit1->setText(Q(text));
  Edit1->show();
  Button2->setText(QStringLiteral("Save"));
  Button2->show();
}

std::string Tsettingsfrm::EditText() const {
  return Edit1->text().toStdString();
}

void Tsettingsfrm::ClearEdit() {
  Edit1->clear();
}

void Tsettingsfrm::CloseEdit() {
  Label2->hide();
  Edit1->hide();
  Button2->hide();
  // The edit box may have held a password: leave no copy of it there.
  Edit1->clear();
  Edit1->setEchoMode(QLineEdit::Normal);
}

void Tsettingsfrm::Button1Click() {
  FCommands->Button1Click();
}

void Tsettingsfrm::Button2Click() {
  FCommands->Button2Click();
}

void Tsettingsfrm::Button3Click() {
  FCommands->Button3Click();
  done(QDialog::Accepted);
}

void Tsettingsfrm::Button4Click() {
  FCommands->Button4Click();
}

}  // namespace ferrovane
