#pragma once
#include "shell/Modal.h"
