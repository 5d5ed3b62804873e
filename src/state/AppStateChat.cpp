#include "state/AppState.h"

namespace quorvanta {

QCoro::Task<> AppState::sendChat(QString text)
{
    Q_UNUSED(text);
    co_return;
}

void AppState::cancelChat()
{
}

QCoro::Task<> AppState::clearChat()
{
    co_return;
}

QCoro::Task<> AppState::hydrateChatHistory()
{
    co_return;
}

QCoro::Task<> AppState::loadOlderHistory()
{
    co_return;
}

QList<ChatTurn> AppState::chatTurnsFromHistory(const QList<ChatHistoryMessage> &messages)
{
    Q_UNUSED(messages);
    return {};
}

QString AppState::chatTurnKey(const ChatTurn &turn)
{
    Q_UNUSED(turn);
    return {};
}

} // namespace quorvanta
