/*
 * Shows a money amount and a bracketed percent as two labels in one row, the amount toned by its
 * sign. The constructor builds the row once and fills it through setFigure(), as later updates do,
 * so texts, tone and visibility change together. The wording comes from two static functions that
 * need no widget, and text() reads it back from the labels.
 */
#include "app/kit/PnlText.h"

#include "app/kit/Money.h"
#include "app/kit/SignedFigures.h"
#include "app/kit/SteadyLabel.h"
#include "app/kit/TextTone.h"

#include <QHBoxLayout>
#include <QLabel>

#include <cmath>

namespace quorvanta {

PnlText::PnlText(std::optional<double> value, std::optional<QString> currency, std::optional<double> percent,
                 const QFont &font, QWidget *parent)
    : QWidget(parent), m_amount(new SteadyLabel(this)), m_percent(new SteadyLabel(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(m_amount, 0, Qt::AlignVCenter);
    row->addWidget(m_percent, 0, Qt::AlignVCenter);
    // Room beyond the two figures goes after them: the percent stays beside its amount when a stacked card
    // gives the figure its whole width.
    row->addStretch(1);
    m_amount->setObjectName(QStringLiteral("pnl.amount"));
    m_percent->setObjectName(QStringLiteral("pnl.percent"));
    m_amount->setFont(font);
    m_percent->setFont(font);
    setTextTone(m_percent, ThemeColor::inkSecondary);
    setFigure(value, std::move(currency), percent);
}

QString PnlText::amountText(std::optional<double> value, const std::optional<QString> &currency)
{
    if (!value)
        return SignedFigures::emDash;
    return currency ? Money::format(*value, QStringView(*currency)) : Money::format(*value);
}

QString PnlText::percentText(std::optional<double> value, std::optional<double> percent)
{
    // A percent without an amount is dropped: no value and 2.3 give an empty string, which
    // setFigure() takes as the sign to hide the label.
    if (!value || !percent)
        return {};
    const QString p = std::isfinite(*percent) ? SignedFigures::signedPercent(*percent) : SignedFigures::emDash;
    return QStringLiteral("(") + p + QStringLiteral(")");
}

void PnlText::setFigure(std::optional<double> value, std::optional<QString> currency, std::optional<double> percent)
{
    m_amount->setText(amountText(value, currency));
    setTextTone(m_amount, value ? SignedFigures::signColor(*value) : ThemeColor::inkMuted);
    const QString p = percentText(value, percent);
    m_percent->setText(p);
    // Hidden rather than left empty, since a visible empty label would still take the row's
    // spacing of 4.
    m_percent->setVisible(!p.isEmpty());
}

QString PnlText::text() const
{
    // Asks for the label's text, not its visibility: isVisible() is also false while a parent is
    // hidden.
    return m_percent->text().isEmpty() ? m_amount->text() : m_amount->text() + QLatin1Char(' ') + m_percent->text();
}

} // namespace quorvanta

#include "moc_PnlText.cpp"
