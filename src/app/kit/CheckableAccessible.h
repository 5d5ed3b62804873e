#pragma once

// Checkable buttons as assistive technology meets them (switches, pills, chips, option rows, segments, toggles):
// the reader's action goes the way of a click. Qt's own interface toggles a checkable button by flipping its
// checked state, which reports nothing a page listens to (clicked(), or a nextCheckState() that leaves the choice to
// its owner): the switch moves and nothing else happens. Here the action clicks the button, as the pointer, Space
// and Return do.

#include <QAccessibleWidget>

class QAbstractButton;
class QWidget;

namespace quorvanta {

// A checkable button: checkable, checked while on, named by its accessible name or else its text; its action
// clicks it. A radio button's action is the press (choosing it), a check box's the toggle.
class CheckableButtonAccessible : public QAccessibleWidget
{
public:
    CheckableButtonAccessible(QAbstractButton *button, QAccessible::Role role);

    QAbstractButton *button() const;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &name) override;
    QStringList keyBindingsForAction(const QString &name) const override;
};

namespace CheckableAccessible {

// The one factory of the kit's buttons and groups, installed by AppStyle::install(), RadioGroup and the segmented
// picker (Qt keeps a factory once however often it is installed). It gives
//  - a group of choices (RadioGroup::expose, the segmented picker) a named group;
//  - each choice of such a group (a segment too, named with its count) a radio button;
//  - every other button of Qt's own classes (QAbstractButton, QPushButton, QToolButton without a menu) that is
//    checkable a CheckableButtonAccessible: a radio button when it is auto-exclusive, else a check box.
// Button classes of ours with an interface of their own keep it, and so do standard check boxes and radio buttons
// (Qt's interface serves them).
void install();

// Gives `widget`, when it is such a button, the kit's interface in place of one made before it was checkable (Qt
// makes a button's interface as soon as its text is set, in its constructor). The application's style does it as
// it polishes each widget, before the widget is first shown.
void adopt(QWidget *widget);

} // namespace CheckableAccessible

} // namespace quorvanta
