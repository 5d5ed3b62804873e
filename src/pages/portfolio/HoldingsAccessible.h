#pragma once

// The holdings table as a screen reader meets it: a table whose first row holds the column titles and whose cells
// are read by what they show (the holding cell by the holding's name and figures) and described by what pressing
// them does. A cell is focused only while the table holds the keyboard focus and the cell is the current one, so
// that once the focus has left the table no cell still says it has it; a cell's press does what Return on it does
// (the price chart, or the dossier from the research cell), and its focus action makes it the current cell of the
// focused table. Qt's own interface for a table keeps the current cell focused after the focus left and offers only
// a toggle of the selection.

class QTableView;

namespace quorvanta::HoldingsAccessible {

// Gives `view` the interface above, for its life.
void expose(QTableView *view);

} // namespace quorvanta::HoldingsAccessible
