/*
 * Turns each new state of the chat into small row changes. setTranscript() compares turn ids to
 * tell turns added at the end from turns added in front, setThinking() adds or takes away the
 * typing row, and data() answers from the members they leave behind. The concern line has two
 * texts: m_concern is the one wanted and m_shownConcern the one drawn, and fadeConcern() with the
 * animation's two handlers brings the second in line with the first. Row numbers are worked out
 * from m_turns and m_thinking, so those change only between a begin call and its end call or
 * without changing the number of rows.
 */
#include "pages/chat/ChatTranscriptModel.h"

#include "app/kit/IndiaTime.h"
#include "app/kit/Motion.h"
#include "pages/chat/ChatRules.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QVariantAnimation>

namespace quorvanta {

using namespace Qt::Literals::StringLiterals;

namespace {

// Whether `head` is `all`'s first turns (by identity).
bool startsWith(const QList<ChatTurn> &all, const QList<ChatTurn> &head)
{
    if (head.size() > all.size())
        return false;
    for (qsizetype i = 0; i < head.size(); ++i) {
        if (all[i].id != head[i].id)
            return false;
    }
    return true;
}

bool endsWith(const QList<ChatTurn> &all, const QList<ChatTurn> &tail)
{
    if (tail.size() > all.size())
        return false;
    // With 5 turns against a tail of 3 the offset is 2, so turns 2 to 4 are compared with the
    // tail's 0 to 2.
    const qsizetype offset = all.size() - tail.size();
    for (qsizetype i = 0; i < tail.size(); ++i) {
        if (all[offset + i].id != tail[i].id)
            return false;
    }
    return true;
}

QString roleWord(ChatTurn::Role role)
{
    switch (role) {
    case ChatTurn::Role::user: return u"You"_s;
    case ChatTurn::Role::assistant: return u"Quorvanta"_s;
    case ChatTurn::Role::system: return u"System"_s;
    case ChatTurn::Role::error: return u"Error"_s;
    }
    return {};
}

} // namespace

ChatTranscriptModel::ChatTranscriptModel(const Clock &clock, QObject *parent)
    : QAbstractListModel(parent), m_clock(clock), m_concernFade(new QVariantAnimation(this))
{
    connect(m_concernFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_concernOpacity = value.toDouble();
        // Without a typing row typingRow() is -1 and there is no index to report.
        if (m_thinking) {
            const QModelIndex at = index(typingRow());
            Q_EMIT dataChanged(at, at, {ConcernOpacityRole});
        }
    });
    connect(m_concernFade, &QVariantAnimation::finished, this, [this] {
        // A line that faded out leaves the row.
        if (!m_concern && m_shownConcern) {
            m_shownConcern.reset();
            typingRowChanged();
        }
    });
}

int ChatTranscriptModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Three turns with one in flight make 5 rows: 0 for load-older, 1 to 3 for the turns, 4 for
    // typing.
    return 1 + int(m_turns.size()) + (m_thinking ? 1 : 0);
}

ChatTranscriptModel::Kind ChatTranscriptModel::kindAt(int row) const
{
    if (row == 0)
        return Kind::loadOlder;
    if (row <= m_turns.size())
        return Kind::turn;
    // There is no range check here: any row past the turns counts as typing, even when none is
    // shown. data() checks the row against rowCount() before it asks.
    return Kind::typing;
}

QVariant ChatTranscriptModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Kind kind = kindAt(index.row());
    if (role == KindRole)
        return int(kind);
    if (role == LoadOlderRole)
        return int(m_loadOlder);
    switch (kind) {
    case Kind::loadOlder:
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            if (m_loadOlder == LoadOlder::button)
                return u"Load older messages"_s;
            if (m_loadOlder == LoadOlder::spinner)
                return u"Loading older messages"_s;
        }
        return {};
    case Kind::typing:
        // The spoken name follows the wanted concern at once, while the drawn line below may still
        // be fading out with its old text.
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return ChatRules::typingName(m_concern);
        if (role == ConcernTextRole)
            return m_shownConcern.value_or(QString());
        if (role == ConcernOpacityRole)
            return m_concernOpacity;
        return {};
    case Kind::turn: break;
    }
    // The other kinds have returned by now, so the row lies between 1 and the number of turns, and
    // row 1 is turn 0.
    const ChatTurn &turn = m_turns[index.row() - 1];
    switch (role) {
    case Qt::DisplayRole:
    case TextRole: return turn.text;
    case Qt::AccessibleTextRole: return roleWord(turn.role) + u": "_s + turn.text;
    // The sent-time caption under the row, as a reader says it; its age is worked out when asked.
    case Qt::AccessibleDescriptionRole: return u"Sent "_s + IndiaTime::istClockAndAge(turn.createdAt, m_clock.now());
    case TurnRoleRole: return int(turn.role);
    case CreatedAtRole: return turn.createdAt;
    case IdRole: return turn.id;
    default: return {};
    }
}

void ChatTranscriptModel::setTranscript(const QList<ChatTurn> &turns)
{
    const int first = 1;
    // An empty list has its own branch because it would otherwise match neither test below and end
    // in a reset, which would also invalidate the indexes of the load-older and typing rows.
    if (turns.isEmpty()) {
        if (!m_turns.isEmpty()) {
            beginRemoveRows({}, first, first + int(m_turns.size()) - 1);
            m_turns.clear();
            endRemoveRows();
        }
        return;
    }
    // No turns at all count as the start of any list, so the first transcript arrives here too.
    // Going from 3 turns to 5 inserts rows 4 and 5, and a typing row at 4 moves to 6.
    if (startsWith(turns, m_turns)) {
        const int added = int(turns.size() - m_turns.size());
        if (added == 0) {
            // Same identities: the texts may still differ (never in practice); refresh the rows in place.
            if (turns != m_turns) {
                m_turns = turns;
                Q_EMIT dataChanged(index(first), index(first + int(m_turns.size()) - 1));
            }
            return;
        }
        const int at = first + int(m_turns.size());
        beginInsertRows({}, at, at + added - 1);
        m_turns = turns;
        endInsertRows();
        return;
    }
    // At least one turn is new here, since lists of equal length with the same ids were caught
    // above. Going from 3 turns to 5 inserts rows 1 and 2, and the old turns move to rows 3 to 5.
    if (endsWith(turns, m_turns)) {
        const int added = int(turns.size() - m_turns.size());
        beginInsertRows({}, first, first + added - 1);
        m_turns = turns;
        endInsertRows();
        return;
    }
    // A reset invalidates persistent indexes, so a screen reader's row interfaces die with it and
    // are made again when next asked for.
    beginResetModel();
    m_turns = turns;
    endResetModel();
}

void ChatTranscriptModel::setThinking(bool thinking, const std::optional<QString> &concern)
{
    // The row just after the last turn, which is right both for a typing row about to come and for
    // one about to go.
    const int row = int(m_turns.size()) + 1;
    if (thinking != m_thinking) {
        // A fade stopped midway does not raise finished(), so the line and its opacity are put
        // back by hand in both branches.
        m_concernFade->stop();
        if (thinking) {
            beginInsertRows({}, row, row);
            m_thinking = true;
            m_concern = concern;
            m_shownConcern.reset();
            m_concernOpacity = 0;
            endInsertRows();
            // Comes after endInsertRows() because it may report changes on the typing row, which
            // must exist by then.
            fadeConcern();
        } else {
            beginRemoveRows({}, row, row);
            m_thinking = false;
            m_concern = concern;
            m_shownConcern.reset();
            m_concernOpacity = 0;
            endRemoveRows();
        }
        return;
    }
    if (concern != m_concern) {
        m_concern = concern;
        if (m_thinking) {
            Q_EMIT dataChanged(index(row), index(row));
            fadeConcern();
        }
    }
}

void ChatTranscriptModel::fadeConcern()
{
    // Worked out before m_shownConcern changes. It is true only when a line appears where none
    // was; a line that goes keeps its height until its fade ends.
    const bool resized = m_shownConcern.has_value() != m_concern.has_value() && m_concern.has_value();
    // A new text takes the line at once (in place when one shows); a line that goes keeps its text while it fades.
    if (m_concern)
        m_shownConcern = m_concern;
    const double target = m_concern ? 1.0 : 0.0;
    if (resized)
        typingRowChanged();
    // Nothing to fade: no line is drawn, or the opacity is already there, as when one text
    // replaces another at 1.0. A concern withdrawn while still at 0 is dropped at once.
    if (!m_shownConcern || m_concernOpacity == target) {
        if (!m_concern && m_shownConcern) {
            m_shownConcern.reset();
            typingRowChanged();
        }
        return;
    }
    m_concernFade->stop();
    // Starts from the present opacity, so a concern withdrawn at 0.4 fades from 0.4 to 0 without a
    // jump.
    m_concernFade->setStartValue(m_concernOpacity);
    m_concernFade->setEndValue(target);
    Motion::configure(*m_concernFade, MotionSpec{200, QEasingCurve::InOutCubic, false}, Motion::motionOK());
    // With no duration the animation is not started, and the end state is set here with the same
    // signals its handlers would send.
    if (m_concernFade->duration() == 0) {
        m_concernOpacity = target;
        if (!m_concern) {
            m_shownConcern.reset();
            typingRowChanged();
        } else if (m_thinking) {
            const QModelIndex at = index(typingRow());
            Q_EMIT dataChanged(at, at, {ConcernOpacityRole});
        }
        return;
    }
    m_concernFade->start();
}

void ChatTranscriptModel::typingRowChanged()
{
    if (!m_thinking)
        return;
    const QModelIndex at = index(typingRow());
    Q_EMIT dataChanged(at, at);
    Q_EMIT typingRowResized();
}

void ChatTranscriptModel::setLoadOlder(LoadOlder state)
{
    if (state == m_loadOlder)
        return;
    m_loadOlder = state;
    // Row 0 stays in the model in all three states, so this is a change of data and not of rows.
    // The numbers a screen reader counts by still shift by one between none and the other two.
    Q_EMIT dataChanged(index(0), index(0));
}

} // namespace quorvanta

#include "moc_ChatTranscriptModel.cpp"
