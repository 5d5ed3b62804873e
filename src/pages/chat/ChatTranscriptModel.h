#pragma once

// The transcript as a list model that grows in place. Row 0 is the load-older row (empty while it has nothing
// to offer), then one row per turn, then the typing row, which is there only while a turn is in flight.
// New turns are inserted (appended or put in front), never by resetting the model, so a long history keeps
// its laid-out rows. The typing row's concern line fades in and out (ease-in-out, 0.2 s) where motion is
// allowed; a new concern text replaces the old one in place.

#include "state/ChatTurn.h"

#include <QAbstractListModel>
#include <QList>

#include <optional>

class QVariantAnimation;

namespace quorvanta {

class Clock;

class ChatTranscriptModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class Kind { loadOlder, turn, typing };
    enum Role { KindRole = Qt::UserRole + 1, TurnRoleRole, TextRole, CreatedAtRole, IdRole, LoadOlderRole, ConcernTextRole,
                ConcernOpacityRole };
    // What the load-older row shows.
    enum class LoadOlder { none, button, spinner };

    // The clock gives the age in each turn's accessible description.
    explicit ChatTranscriptModel(const Clock &clock, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Follows a new transcript: appended or prepended turns are inserted, an emptied one removed, anything
    // else replaces the rows.
    void setTranscript(const QList<ChatTurn> &turns);
    void setThinking(bool thinking, const std::optional<QString> &concern);
    void setLoadOlder(LoadOlder state);

    const QList<ChatTurn> &turns() const { return m_turns; }
    bool thinking() const { return m_thinking; }
    LoadOlder loadOlder() const { return m_loadOlder; }
    const std::optional<QString> &concern() const { return m_concern; }
    Kind kindAt(int row) const;
    // The row of the last turn, or -1.
    int lastTurnRow() const { return m_turns.isEmpty() ? -1 : int(m_turns.size()); }
    int typingRow() const { return m_thinking ? int(m_turns.size()) + 1 : -1; }
    // The concern line the typing row draws now (kept while it fades out) and its opacity.
    const std::optional<QString> &shownConcern() const { return m_shownConcern; }
    double concernOpacity() const { return m_concernOpacity; }

Q_SIGNALS:
    // The typing row's height changed without a change of rows (its concern line came or went).
    void typingRowResized();

private:
    void fadeConcern();
    void typingRowChanged();

    const Clock &m_clock;
    QList<ChatTurn> m_turns;
    bool m_thinking = false;
    std::optional<QString> m_concern;
    std::optional<QString> m_shownConcern;
    double m_concernOpacity = 0;
    QVariantAnimation *m_concernFade;
    LoadOlder m_loadOlder = LoadOlder::none;
};

} // namespace quorvanta
