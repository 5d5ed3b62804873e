#pragma once

class QLabel;
class QString;

namespace quorvanta {

// Titles as a screen reader meets them: a page's title and its section titles carry the heading role, so a
// reader can list a page's headings and jump between them. A label is best marked when it is made; one marked
// later has the interface made for it before renewed.
namespace HeadingRole {

void mark(QLabel *title);

// How a heading shows its title: as written, or in capitals (an overline) while it is still read as written.
enum class Shown { asWritten, capitals };
// Shows `title` on the heading (upper-cased for Shown::capitals) and names it `title`: what a reader hears follows
// what the heading shows, and a reader already on the heading is told of the new name. A heading whose text
// changes sets it here; a name set for an earlier text is never read once the heading shows another (the shown
// text is read instead).
void setTitle(QLabel *heading, const QString &title, Shown shown = Shown::asWritten);

// Whether the label was marked as a heading.
bool isHeading(const QLabel *label);

} // namespace HeadingRole

} // namespace quorvanta
