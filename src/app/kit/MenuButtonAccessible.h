#pragma once

// A button that pops up its menu at once (a row's "…" actions) as a screen reader meets it. Qt's own interface for
// such a button offers "ShowMenu" but does nothing on it, keeps the menu and its items off the reader's tree, names
// no way to give the button the focus (so a reader's focus call is refused), and the menu opens with no item
// current, so nothing holds the focus while it is open. Here the button is a menu button whose one child is its
// menu with its items; its ShowMenu opens the menu under it without waiting for it (no loop of its own), and a
// menu opened from the keyboard or by a reader starts on its first item, which then holds the focus; its focus
// action moves the keyboard focus to it.

class QToolButton;

namespace quorvanta::MenuButtonAccessible {

// Gives `button` (with its menu set) the interface above, for its life.
void expose(QToolButton *button);

// Opens the button's menu under it, on its first item, as the reader's ShowMenu does.
void open(QToolButton *button);

} // namespace quorvanta::MenuButtonAccessible
