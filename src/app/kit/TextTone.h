#pragma once

#include "app/kit/Theme.h"

class QWidget;

namespace quorvanta {

// Gives a label (or any widget drawing text in WindowText) a theme colour that follows light and dark.
// A later call for the same widget replaces the earlier colour.
void setTextTone(QWidget *widget, ThemeColor color, double opacity = 1.0);

} // namespace quorvanta
