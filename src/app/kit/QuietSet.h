#pragma once

// What a control is named, described or tipped with, set only when it differs. Qt tells a screen reader of an
// accessible name or description as changed whenever one is set, also to the value it already has, and a reader on
// that control then reads it again; a tooltip set again is sent to the widget as a change too. A part that sets
// these at every refresh sets them through here, so that a reader hears only what changed. (Labels' and buttons'
// own setText already compare, as do the line edits' placeholder and echo mode.)

#include <QString>

class QWidget;

namespace quorvanta::QuietSet {

// Each sets the value only when it differs from the one the widget holds, and says whether it did.
bool accessibleName(QWidget *widget, const QString &name);
bool accessibleDescription(QWidget *widget, const QString &description);
bool toolTip(QWidget *widget, const QString &tip);

} // namespace quorvanta::QuietSet
