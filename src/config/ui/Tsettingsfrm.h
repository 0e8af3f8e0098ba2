#pragma once
// The settings window: connection data (upper grid, edited row by row through a prompt and an
// edit box) and the local paths of the runner (lower grid, filled by "Find/Change"). It keeps a
// store of its own on the settings file; only "C&lose" writes it. Shown modally, any number of
// times: grids, store and an edit left open persist between openings.

#include <QDialog>
#include <memory>
#include <string>

#include "config/TXMLConfig.h"
#include "modal/Modal.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace ferrovane {

class Tsettingsfrm : public QDialog {
  Q_OBJECT
 public:
  // Opens the window's store on `settingsFile` (throws ConfigFileError for a malformed file).
  Tsettingsfrm(Modal& modal, const std::string& settingsFile, QWidget* parent = nullptr);
  ~Tsettingsfrm() override;

  // True when cell (col, row) lies inside the grid's selection rectangle.
  static bool IsCellSelected(const QTableWidget* grid, int col, int row);
  // The clear value of a grid's cell (1, row); the password cell displays a mask instead.
  static QString CellValue(const QTableWidget* grid, int row);

  QLabel* Label1;
  QTableWidget* StringGrid1;
  QPushButton* Button1;
  QLabel* Label2;
  QLineEdit* Edit1;
  QPushButton* Button2;
  QLabel* Label3;
  QTableWidget* StringGrid2;
  QPushButton* Button4;
  QPushButton* Button3;

  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();

 private:
  void FormCreate(const std::string& settingsFile);
  void SetCell(QTableWidget* grid, int row, const QString& value, bool masked = false);

  Modal& FModal;
  std::unique_ptr<TXMLConfig> MyXML;
};

}  // namespace ferrovane
