#pragma once
// Program-wide references to the windows other than the main one, set at start-up.

namespace ferrovane {

class Taboutfrm;
extern Taboutfrm* aboutfrm;

class Tsettingsfrm;
extern Tsettingsfrm* settingsfrm;

}  // namespace ferrovane
