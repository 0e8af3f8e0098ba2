#pragma once
// A modal question on the standard message dialog whose buttons carry the caller's captions.

#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace ferrovane {

enum class MsgDlgType { Warning, Error, Information, Confirmation, Custom };

// The standard buttons in the order in which the dialog creates them.
enum class MsgDlgBtn { Yes, No, OK, Cancel, Abort, Retry, Ignore, NoToAll, YesToAll, Help, Close };

// Returns 6 for the Yes button, 7 for No, 1 OK, 2 Cancel or the close box, and so on. Caption i
// goes to the i-th button of the set in the standard order; buttons without a caption keep their
// standard one, and extra captions are not used.
int ShowChoiceDialog(const QString& Msg, MsgDlgType DlgType, const std::vector<MsgDlgBtn>& Buttons,
                     const QStringList& Captions, QWidget* parent = nullptr);

}  // namespace ferrovane
