#pragma once

#include "app/kit/Appearance.h"

#include <QColor>
#include <QFont>
#include <QPalette>

#include <functional>

class QAbstractButton;
class QPainter;
class QRectF;
class QWidget;

namespace quorvanta {

// The look of the standard controls (buttons, fields, combo boxes and their pop-ups, menus and the menu bar,
// scroll bars, sliders, tabs, item views, dialogs, tool tips): one style for the whole application (Fusion, with
// the kit's own check boxes, soft selection in item views and scroll bars only where something scrolls) with
// a palette made from the theme for the current appearance and the application's text face at the interface
// scale. Our own views take their colours from Theme directly; these settings make every standard control
// (the pages' too) match them. The style also keeps the wheel for scrolling: a combo box, spin box or slider takes
// a wheel turn only while it has the focus, and the wheel never gives it the focus; unfocused, the turn scrolls
// the page it stands in.
namespace AppStyle {

// Sets the style, the palette and the font now and again after every change of appearance. The first call
// remembers the desktop's own palette, which still decides light or dark while the desktop states no preference,
// names combo boxes by their titles for assistive technology (TitledComboAccessible) and makes a reader's action
// on a checkable button click it (CheckableAccessible). Later calls do nothing
// more than apply(). The application's fonts are registered first: all of them, or with `Fonts::firstFrame`
// only the faces of the first frame (the main window, which registers the rest right after that frame).
enum class Fonts { all, firstFrame };
void install(Fonts fonts = Fonts::all);

// Sets the palette and the font again for the current appearance and interface scale (after a zoom change).
void apply();

// Whether install() has run.
bool installed();

// The palette of the standard controls in an appearance (all three colour groups).
QPalette palette(Appearance::Mode mode);

// The selection colours of an item view (tables, lists, pop-up lists) over `palette`: the soft accent behind
// the row, the text in the view's own text colour. The style gives every item view these; fields keep the
// palette's stronger highlight for selected text.
QPalette itemViewSelection(QPalette palette);

// The text face of the standard controls at the current interface scale: the body face at 13.
QFont font();

// The colour of a visible keyboard focus ring (the accent), for controls that draw their own.
QColor focusRing();
// The width of the ring the style draws, at the current scale.
int focusRingWidth();
// The ring the style draws around a control with the keyboard's focus: focusRing() in a band focusRingWidth()
// wide just inside `edge`, corners of `radius`.
void paintFocusRing(QPainter &painter, const QRectF &edge, qreal radius);

// The room round a button's text grows with the zoom: one rule for every button. The style gives it to the buttons it
// sizes itself (a push button's margin and least width, a tool button's room round its text and symbol, grown from
// their 100 % sizes). A sheet's padding replaces the style's, so a button styled by a sheet of its own states its
// padding with this: `vertical` and `horizontal` at 100 %, scaled, less `inset` (room its border takes beyond the
// usual 1 px), as a style-sheet declaration.
QString buttonPadding(int vertical, int horizontal, int inset = 0);

// Whether `control` shows its focus ring while it has the focus, as the kit draws it: a control that draws its own
// (a style sheet's ":focus" rule, the ring of a filled button, a text field's edge) shows it whenever it has the
// focus; one whose ring the style draws, only while the keyboard leads its window. Whatever holds the focus in a
// control's place shows its ring by the same rule.
bool showsFocusRing(const QWidget *control);

// Style-sheet rules for a push button styled by a sheet of its own (a sheet replaces the style's focus drawing):
// a border that is clear at rest and the ring's colour while the button has the keyboard focus, so the ring shows
// without moving the button's content. Append to the button's sheet. `onFill`: the button is filled with the
// brand colour, and its ring is drawn in the colour of the text on it.
QString focusRingSheet(bool onFill = false);

// The focus ring of a button filled with the accent or brand colour, where a ring in the accent would vanish: two
// bands along its edge, the outer one in the ink (apart from the page, light or dark) and the inner one in the
// colour of the text on the fill (apart from the fill).
struct FilledRing
{
    QColor outer;
    QColor inner;
    int band; // the width of each band, at the current scale
};
FilledRing filledFocusRing();

// Paints filledFocusRing() inside `edge` (the fill's outline, corners of `radius`).
void paintFilledRing(QPainter &painter, const QRectF &edge, qreal radius);

// Draws filledFocusRing() over `button` (filled, its corners rounded by `radius()`) while it has the focus, after
// its own painting; the button's size and content do not move.
void ringFilledButton(QAbstractButton *button, std::function<int()> radius);

} // namespace AppStyle

} // namespace quorvanta
