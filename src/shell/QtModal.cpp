#include "shell/QtModal.h"
