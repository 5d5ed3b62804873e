#pragma once

// The transcript as a screen reader meets it: a list named by the view whose items are its rows (each turn named
// by who wrote it and its text and described by its sent time, the load-older control, the typing row), with the
// empty place the load-older row keeps while it offers nothing left out. An error turn holds its Retry button, a
// button a reader can press; the error row and the load-older control are pressed as Return presses them.

#include <QModelIndex>

namespace quorvanta {

class ChatTranscriptView;

namespace ChatTranscriptAccessible {

// Makes the transcript's interface the one above (once per application).
void install();
// The item number a reader meets a row of the view's model as, or -1 for the row it does not meet.
int itemOf(const ChatTranscriptView &view, const QModelIndex &index);

} // namespace ChatTranscriptAccessible

} // namespace quorvanta
