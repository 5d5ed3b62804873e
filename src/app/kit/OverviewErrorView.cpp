/*
 * Builds the panel once, in its constructor, as a single centred column of symbol, title, message
 * and Retry button. Afterwards setMessage() and setTitle() change just the two texts, and a click
 * on the button goes out as retryRequested; the panel itself loads nothing and does not hide
 * itself.
 */
#include "app/kit/OverviewErrorView.h"

#include "app/kit/ActionButton.h"
#include "app/kit/HeadingRole.h"
#include "app/kit/SymbolView.h"
#include "app/kit/TextTone.h"
#include "state/UiScale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quorvanta {

OverviewErrorView::OverviewErrorView(const QString &message, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("overviewError"));
    auto *layout = new QVBoxLayout(this);
    const int pad = UiScale::scaled(32);
    layout->setContentsMargins(pad, pad, pad, pad);
    layout->setSpacing(12);
    // The group stays together, centred in the height offered: the spare height goes above and below it, never
    // between its parts.
    layout->addStretch(1);
    layout->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle"), UiScale::scaled(26), ThemeColor::warn, this),
                      0,
                      Qt::AlignHCenter);

    m_title = new QLabel(OverviewErrorView::title(), this);
    m_title->setObjectName(QStringLiteral("overviewError.title"));
    HeadingRole::mark(m_title);
    m_title->setFont(Theme::display(15));
    setTextTone(m_title, ThemeColor::ink);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);

    m_message = new QLabel(message, this);
    m_message->setObjectName(QStringLiteral("overviewError.message"));
    // Plain text, so that markup characters in a failure text show as they are.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setMaximumWidth(360);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->setFont(Theme::ui(11));
    m_message->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    setTextTone(m_message, ThemeColor::inkSecondary);
    // The message takes its full column where the width allows, wrapping only past it, and stays centred.
    auto *messageRow = new QHBoxLayout;
    messageRow->addStretch(1);
    // The label's share of 1000 against 1 and 1 gives it nearly the whole row until it reaches its
    // maximum of 360; in a row 536 wide the 176 left over goes to the two stretches, 88 on each
    // side.
    messageRow->addWidget(m_message, 1000);
    messageRow->addStretch(1);
    layout->addLayout(messageRow);

    m_retry = new ActionButton(QStringLiteral("Retry"), QString(), ActionButton::Look::prominent, this);
    m_retry->setObjectName(QStringLiteral("overviewError.retry"));
    connect(m_retry, &QPushButton::clicked, this, &OverviewErrorView::retryRequested);
    layout->addWidget(m_retry, 0, Qt::AlignHCenter);
    // Equal to the stretch at the top, which is what keeps the group in the middle.
    layout->addStretch(1);
}

void OverviewErrorView::setMessage(const QString &message)
{
    m_message->setText(message);
}

void OverviewErrorView::setTitle(const QString &title)
{
    m_title->setText(title);
}

} // namespace quorvanta

#include "moc_OverviewErrorView.cpp"
