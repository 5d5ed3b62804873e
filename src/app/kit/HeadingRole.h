#pragma once

class QLabel;

namespace quorvanta {

// Titles as a screen reader meets them: a page's title and its section titles carry the heading role, so a
// reader can list a page's headings and jump between them. Mark the label when it is made (before anything
// asks for its accessible interface).
namespace HeadingRole {

void mark(QLabel *title);
// Whether the label was marked as a heading.
bool isHeading(const QLabel *label);

} // namespace HeadingRole

} // namespace quorvanta
