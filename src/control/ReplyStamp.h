#pragma once

// A polled reply often differs from the last one only in the time it was made ("as_of": the core answers with the
// same holdings, checked again). Finding that member without parsing the whole reply lets the poll skip decoding
// megabytes that say nothing new.

#include <QByteArrayView>

#include <optional>

namespace quorvanta::ReplyStamp {

// A number held by a member of the top-level JSON object: where its text lies in the reply, and its value.
struct Stamp
{
    qsizetype begin = 0; // the value's first byte
    qsizetype end = 0;   // one past its last
    double value = 0;
};

// The number held by the first member named `key` (written without escapes) of the object `json`. Members of nested
// objects and text inside strings are skipped; a reply that is not an object, has no such member, or holds anything
// but a number there gives none.
std::optional<Stamp> find(QByteArrayView json, QByteArrayView key);

} // namespace quorvanta::ReplyStamp
