#include "config/ui/Tsettingsfrm.h"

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
#include "platform/TypedInteger.h"
#include "config/WinSCPLocation.h"
#include "platform/LocalPath.h"
#include "platform/Wipe.h"
#include "winscp/ScriptRun.h"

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
    : QDialog(parent), FModal(modal) {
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

  FormCreate(settingsFile);

  // "&Change" and "Find/Change" act on the first value row until the user picks another.
  StringGrid1->setCurrentCell(1, 1);
  StringGrid2->setCurrentCell(1, 1);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

Tsettingsfrm::~Tsettingsfrm() = default;

void Tsettingsfrm::FormCreate(const std::string& settingsFile) {
  // Without a settings file the store is empty and every value reads as empty text.
  MyXML = std::make_unique<TXMLConfig>(settingsFile);
  for (std::size_t i = 0; i < kConnRows.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    SetCell(StringGrid1, row, Q(MyXML->ReadString(kConnSection, kConnRows[i].key, "")),
            row == kPasswordRow);
  }
  for (std::size_t i = 0; i < kLocalRows.size(); ++i) {
    SetCell(StringGrid2, static_cast<int>(i) + 1,
            Q(MyXML->ReadString(kLocalSection, kLocalRows[i].key, "")));
  }
  Label2->hide();
  Button2->hide();
  Edit1->clear();
  Edit1->hide();
}

void Tsettingsfrm::SetCell(QTableWidget* grid, int row, const QString& value, bool masked) {
  QTableWidgetItem* item = grid->item(row, 1);
  item->setData(Qt::UserRole, value);
  item->setText(masked ? Q(PasswordMask(value.toStdString())) : value);
}

QString Tsettingsfrm::CellValue(const QTableWidget* grid, int row) {
  const QTableWidgetItem* item = grid->item(row, 1);
  return item ? item->data(Qt::UserRole).toString() : QString();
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

void Tsettingsfrm::Button1Click() {
  for (int row = 1; row <= static_cast<int>(kConnRows.size()); ++row) {
    if (!IsCellSelected(StringGrid1, 1, row)) continue;
    const ConnRow& r = kConnRows[static_cast<std::size_t>(row - 1)];
    Label2->setText(QString::fromUtf8(r.prompt));
    Label2->adjustSize();
    Label2->show();
    Edit1->setEchoMode(row == kPasswordRow ? QLineEdit::Password : QLineEdit::Normal);
    const QString value = CellValue(StringGrid1, row);
    Edit1->setText(value.isEmpty() ? QString::fromUtf8(r.emptyEditText) : value);
    Edit1->show();
    Button2->setText(QStringLiteral("Save"));
    Button2->show();
  }
}

void Tsettingsfrm::Button2Click() {
  const int row = ConnRowOfPrompt(Label2->text().toStdString());
  if (row == 0) return;
  const QString typed = Edit1->text();
  if (row == kPortRow && !platform::ParseTypedInt32(typed.toStdString())) {
    FModal.ShowMessage("only numbers accepted");
    Edit1->clear();
    return;
  }
  SetCell(StringGrid1, row, typed, row == kPasswordRow);
  Label2->hide();
  Edit1->hide();
  Button2->hide();
  // The edit box held a password: leave no copy of it there.
  Edit1->clear();
  Edit1->setEchoMode(QLineEdit::Normal);
  std::string text = typed.toStdString();
  std::string value = TrimValue(text);
  MyXML->WriteString(kConnSection, kConnRows[static_cast<std::size_t>(row - 1)].key, value);
  // For the password row both are its clear text.
  platform::WipeString(text);
  platform::WipeString(value);
}

void Tsettingsfrm::Button3Click() {
  MyXML->Save();
  done(QDialog::Accepted);
}

void Tsettingsfrm::Button4Click() {
  // One path shared by the browsers of this click: each starts where the previous one ended.
  std::string path;
  const auto pick = [&](const char* title) -> bool {
    const auto chosen = FModal.PickFolder(title, path);
    if (!chosen) return false;
    path = *chosen;
    return true;
  };
  const auto store = [&](int row, const std::string& value) {
    SetCell(StringGrid2, row, Q(value));
    MyXML->WriteString(kLocalSection, kLocalRows[static_cast<std::size_t>(row - 1)].key, value);
  };

  if (IsCellSelected(StringGrid2, 1, 1)) {
    if (const auto exe = FindWinSCPExe()) {
      store(1, *exe);
    } else {
      SetCell(StringGrid2, 1, QStringLiteral("Error: WinSCP.exe not found"));
    }
  }
  // A picked file that is not the one the row asks for is told, and the store keeps its value.
  const auto pickNamed = [&](int row, const char* title, bool (*names)(std::string_view),
                             const char* refusal, const char* cellText) {
    if (!IsCellSelected(StringGrid2, 1, row) || !pick(title)) return;
    if (names(path)) {
      store(row, path);
    } else {
      FModal.ShowMessage(refusal);
      SetCell(StringGrid2, row, QString::fromUtf8(cellText));
    }
  };
  pickNamed(2, "Look for WinSCP.ini", NamesWinSCPIni, "WinSCP.ini is not selected", "WinSCP.ini ?");
  pickNamed(3, "Look for WinSCP.log", NamesWinSCPLog, "WinSCP.log is not selected", "WinSCP.log ?");
  if (IsCellSelected(StringGrid2, 1, 4) && pick("Determine script folder")) {
    const std::string previous = MyXML->ReadString(kLocalSection, kLocalRows[3].key, "");
    const std::string chosen = WithOneSeparator(path, platform::kNativeSeparator);
    store(4, chosen);
    // Start-up looks for scripts left by a cut-off run only in the folder in use; once another is
    // chosen, a password left in the old one would never be removed.
    if (!previous.empty() && previous != chosen) RemoveStaleScripts(previous);
  }
  if (IsCellSelected(StringGrid2, 1, 5) && pick("Determine root folder")) {
    store(5, WithOneSeparator(path, platform::kNativeSeparator));
  }
}

}  // namespace ferrovane
