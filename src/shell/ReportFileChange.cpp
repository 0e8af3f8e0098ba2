/*
 * Appends the text ChangeLine makes of a record to Form1's pane; without a window or text, nothing
 * happens.
 */
#include "shell/ReportFileChange.h"

#include <QPlainTextEdit>

#include "shell/TForm1.h"
#include "watch/ChangeLine.h"

namespace ferrovane {

void ReportFileChange(TInfoCallBack pInfo) {
  if (Form1 == nullptr) return;
  if (const std::optional<std::string> line = ChangeLine(pInfo)) {
    Form1->Memo1->appendPlainText(QString::fromStdString(*line));
  }
}

}  // namespace ferrovane
