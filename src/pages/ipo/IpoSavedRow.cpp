#include "pages/ipo/IpoSavedRow.h"

#include "app/kit/Appearance.h"
#include "app/kit/CardStyle.h"
#include "app/kit/Icons.h"
#include "app/kit/QuietSet.h"
#include "app/kit/Theme.h"
#include "pages/ipo/IpoRules.h"
#include "pages/ipo/IpoWidgets.h"
#include "state/UiScale.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>


namespace quorvanta::ipo {

namespace {

struct LineLook
{
    double size;
    ThemeColor ink;
};
// The name, the facts line and the issue window.
constexpr LineLook kLook[SavedIpoRow::kLines] = {
    {13, ThemeColor::ink}, {11, ThemeColor::inkSecondary}, {10, ThemeColor::inkMuted}};

// The points the lines are apart and the row's insets, before scaling.
constexpr double kLineGap = 4;
constexpr double kPad = 12;
constexpr double kChevron = 10;

QFont lineFont(SavedIpoRow::Line line, const QFont &inherited)
{
    return font(Face::displayMedium, kLook[line].size).resolve(inherited);
}

// The size a plain label of this font and text asks for, shared by every row (sharedTextSize()).
QSize measured(const QFont &font, const QString &text, const QPaintDevice *device)
{
    return sharedTextSize(font, text, device->logicalDpiY(), TextSizeKind::drawnLine, [&] {
        // As a label without margins, indent or frame measures its plain text; one that never had a text asks for
        // a line's height and an average character's width.
        const QFontMetrics metrics(font, device);
        return text.isEmpty() ? QSize(metrics.averageCharWidth(), metrics.lineSpacing())
                              : metrics.boundingRect(0, 0, 2000, 2000, Qt::AlignLeft, text).size();
    });
}

} // namespace

SavedIpoRow::SavedIpoRow(const QString &id, QWidget *parent) : SelectableRow(id, parent)
{
    setObjectName(QStringLiteral("savedRow"));
    setCursor(Qt::PointingHandCursor);
    measure();
}

void SavedIpoRow::setOffering(const IPOOffering &offering)
{
    const QString facts = listFactsLine(offering.board, offering.exchanges, offering.status);
    const QString lines[kLines] = {offering.name, facts,
                                   issueWindowText(offering.openDate, offering.closeDate, offering.listingDate)};
    bool changed = false;
    for (int i = 0; i < kLines; ++i) {
        if (m_text[i] != lines[i]) {
            m_text[i] = lines[i];
            changed = true;
        }
    }
    QuietSet::accessibleName(this, facts.isEmpty() ? offering.name : offering.name + QStringLiteral(", ") + facts);
    if (!changed)
        return;
    measure();
    update();
}

void SavedIpoRow::measure()
{
    const QFont inherited = font();
    const int pad = UiScale::scaled(kPad);
    int width = 0;
    int height = 0;
    for (int i = 0; i < kLines; ++i) {
        m_size[i] = measured(lineFont(Line(i), inherited), m_text[i], this);
        width = std::max(width, m_size[i].width());
        height += m_size[i].height();
    }
    height += 2 * UiScale::scaled(kLineGap);
    // The chevron's room follows the lines directly: a row layout puts no spacing beside a fixed space.
    const QSize hint(pad + width + UiScale::scaled(kChevron) + pad, pad + height + pad);
    if (hint != m_hint) {
        m_hint = hint;
        updateGeometry();
    }
}

QSize SavedIpoRow::sizeHint() const
{
    return m_hint;
}

QRect SavedIpoRow::lineRect(Line line) const
{
    const int pad = UiScale::scaled(kPad);
    const int columnWidth = width() - 2 * pad - UiScale::scaled(kChevron);
    int top = pad;
    for (int i = 0; i < line; ++i)
        top += m_size[i].height() + UiScale::scaled(kLineGap);
    return {pad, top, std::max(columnWidth, 0), m_size[line].height()};
}

QStringList SavedIpoRow::cutTexts() const
{
    QStringList cut;
    for (int i = 0; i < kLines; ++i) {
        const QRect box = lineRect(Line(i));
        if (!m_text[i].isEmpty() && (m_size[i].width() > box.width() || box.bottom() >= height()))
            cut << m_text[i];
    }
    return cut;
}

void SavedIpoRow::changeEvent(QEvent *event)
{
    SelectableRow::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        measure();
}

void SavedIpoRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath path = CardStyle::shape(r, UiScale::scaled(6));
    QColor fill = Theme::color(ThemeColor::sunken);
    if (isHovered() || isSelected())
        fill = Appearance::instance().isDark() ? fill.lighter(118) : fill.darker(104);
    p.fillPath(path, fill);
    p.setPen(QPen(Theme::color(ThemeColor::hairline), 1));
    p.drawPath(path);
    const int pad = UiScale::scaled(kPad);
    const int chevron = UiScale::scaled(kChevron);
    p.drawPixmap(width() - pad - chevron, pad + (height() - 2 * pad - chevron) / 2,
                 Icons::pixmap(QStringLiteral("chevron.right"), chevron, Theme::color(ThemeColor::inkMuted),
                               devicePixelRatioF()));
    // Each line as a label draws its plain text: at its leading side (the right for a right-to-left text),
    // centred in its height.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QFont inherited = font();
    for (int i = 0; i < kLines; ++i) {
        if (m_text[i].isEmpty())
            continue;
        const QRect box = lineRect(Line(i));
        p.setFont(lineFont(Line(i), inherited));
        p.setPen(Theme::color(kLook[i].ink));
        const bool rightToLeft = m_text[i].isRightToLeft();
        const int flags = QStyle::visualAlignment(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight,
                                                  Qt::AlignLeft | Qt::AlignVCenter)
            | (rightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
        p.drawText(box, flags, m_text[i]);
    }
}

} // namespace quorvanta::ipo

#include "moc_IpoSavedRow.cpp"
