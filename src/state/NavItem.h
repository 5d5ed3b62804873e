#pragma once

// A plain value shared below the state (voice mode names it too), kept in the model library.
#include "model/NavItem.h"
