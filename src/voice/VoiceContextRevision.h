#pragma once

#include "voice/VoiceContextSnapshot.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quorvanta {

// The context revision: a digest of the part of the on-screen context that a risky action depends on (the
// running jobs, the pending inputs, the page and the subject in focus). Two snapshots that differ only in the
// order, blank entries or surrounding spaces of the two lists, or in any other field, share a revision.
// The form is "sha256:" and 64 lowercase hexadecimal digits.
QString voiceContextRevision(const VoiceContextSnapshot &snapshot);

// Each entry trimmed of spaces (Unicode space separators) and tabs at both ends; empty entries dropped.
QStringList voiceCleanList(const QStringList &entries);
// The entries sorted by the code points of their composed (NFC) form, each written as a canonical string,
// joined with "," inside "[" and "]".
QString voiceCanonicalList(const QStringList &entries);
// The text in double quotes with tab, line feed, carriage return, quote and backslash escaped, other control
// characters as \u00XX (lowercase hex), everything else verbatim.
QString voiceCanonicalString(const QString &text);
// The bytes as lowercase hexadecimal, two digits a byte.
QString digestHex(const QByteArray &digest);

} // namespace quorvanta
