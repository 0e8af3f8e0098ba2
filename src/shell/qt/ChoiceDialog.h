#pragma once
// A modal question on the standard message dialog whose buttons carry the caller's captions.

#include <QString>
#include <QStringList>
#include <vector>

#include "shell/ChoiceButtons.h"

class QWidget;

namespace ferrovane {

// Returns 6 for the Yes button, 7 for No, 1 OK, 2 Cancel or the close box, and so on. Caption i
// goes to the i-th button of the set in the standard order; buttons without a caption keep their
// standard one, and extra captions are not used.
int ShowChoiceDialog(const QString& Msg, MsgDlgType DlgType, const std::vector<MsgDlgBtn>& Buttons,
                     const QStringList& Captions, QWidget* parent = nullptr);

}  // namespace ferrovane
