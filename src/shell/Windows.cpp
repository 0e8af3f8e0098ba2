#include "shell/Windows.h"

namespace ferrovane {

Taboutfrm* aboutfrm = nullptr;

}  // namespace ferrovane
