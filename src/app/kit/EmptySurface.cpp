/*
 * Lays out a symbol's space, a headline and a message in the middle of the widget, and paints the
 * background and the symbol itself. applyTheme() prepares the fonts, the text colours and the
 * coloured pixmap, at construction and at each appearance change; paintEvent() then places the
 * pixmap where the layout put its space.
 */
#include "app/kit/EmptySurface.h"

#include "app/kit/Appearance.h"
#include "app/kit/HeadingRole.h"
#include "app/kit/Icons.h"
#include "app/kit/Theme.h"
#include "app/kit/ThemedWidgets.h"

#include <QLabel>
#include <QPainter>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quorvanta {

namespace {
constexpr int iconSize = 42;
constexpr int stackSpacing = 14;
constexpr int messageWidth = 380;

} // namespace

EmptySurface::EmptySurface(const QString &title, const QString &message, const QString &icon, QWidget *parent)
    : QWidget(parent)
    , m_iconName(icon)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(stackSpacing);
    // This stretch and the equal one at the end share the spare height, which keeps the group in
    // the vertical middle.
    layout->addStretch(1);

    // The symbol's space; a layout gives no spacing next to an empty item, so the gap under it is added here.
    m_iconSpace = new QSpacerItem(iconSize, iconSize, QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addItem(m_iconSpace);
    layout->addSpacing(stackSpacing);

    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("emptyTitle"));
    HeadingRole::mark(m_title);
    m_title->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);

    m_message = new QLabel(message, this);
    m_message->setObjectName(QStringLiteral("emptyMessage"));
    m_message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_message->setWordWrap(true);
    m_message->setMaximumWidth(messageWidth);
    m_message->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // The message column takes up to 380 points and stays centred; the spacers share what is left.
    auto *messageRow = new QHBoxLayout;
    messageRow->addStretch(1);
    // The large factor gives the message nearly the whole row until its maximum width stops it: a
    // row of 300 leaves the two spacers about one point in all, apart from the layout's spacing.
    messageRow->addWidget(m_message, 1000);
    messageRow->addStretch(1);
    layout->addLayout(messageRow);
    layout->addStretch(1);

    connect(&Appearance::instance(), &Appearance::changed, this, &EmptySurface::applyTheme);
    // Must run before the first paint, which draws the pixmap made here.
    applyTheme();
}

void EmptySurface::applyTheme()
{
    // The colour is part of the pixmap, so the symbol has to be made again for a new theme. The
    // background needs no such step, as its colour is looked up while painting.
    m_iconPixmap = Icons::pixmap(m_iconName, iconSize, Theme::color(ThemeColor::inkMuted), devicePixelRatioF());
    m_title->setFont(Theme::display(20, QFont::Bold));
    Themed::applyTextColor(m_title, ThemeColor::ink);
    m_message->setFont(Theme::body(13));
    Themed::applyTextColor(m_message, ThemeColor::inkSecondary);
    update();
}

void EmptySurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::color(ThemeColor::canvas));
    // The symbol, centred across the width of its space.
    const QRect space = m_iconSpace->geometry();
    // The space can be wider than the symbol: in one 600 wide, the symbol starts (600 - 42) / 2 =
    // 279 from its left edge.
    const QRect icon(space.left() + (space.width() - iconSize) / 2, space.top(), iconSize, iconSize);
    painter.drawPixmap(icon, m_iconPixmap);
}

} // namespace quorvanta

#include "moc_EmptySurface.cpp"
