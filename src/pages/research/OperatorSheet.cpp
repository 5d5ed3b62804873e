/*
 * Builds the frame of an operator sheet in two steps. The constructor creates the scrolling
 * column, error line, result card, spinner and Done button, but leaves the error line, card and
 * footer widgets out of any layout. A derived sheet first fills sections() with its inputs and
 * then calls finish(), which appends those widgets behind them. After that, showError() and
 * setBusy() toggle widgets already in place, while resultLine() adds new labels to the card.
 */
#include "pages/research/OperatorSheet.h"

#include "app/kit/CardFrame.h"
#include "app/kit/QuietSet.h"
#include "state/UiScale.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvanta {

OperatorSheet::OperatorSheet(QWidget *parent, const QString &objectName, const QString &title, const QString &explanation)
    : research::Sheet(parent, QSize(620, 700), objectName)
{
    setWindowTitle(title);
    QVBoxLayout *layout = titledColumn(title, QStringLiteral("operator.title"), explanation);

    auto *scroll = research::scrollArea(this);
    auto *body = new QWidget;
    m_sections = new QVBoxLayout(body);
    m_sections->setContentsMargins(0, 0, UiScale::scaled(8), 0);
    m_sections->setSpacing(UiScale::scaled(12));
    scroll->setWidget(body);
    scroll->widget()->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);

    m_error = research::label(QString(), Theme::ui(11, QFont::Medium), ThemeColor::down, this, true);
    m_error->setObjectName(QStringLiteral("operator.error"));
    m_error->hide();
    m_result = research::card(this, 8, 12, 8, &m_resultLayout);
    m_result->setObjectName(QStringLiteral("operator.result"));
    m_result->hide();
    // The error line and the result card close the scrolling column.
    keepReturn(body);

    m_footer = new QHBoxLayout;
    m_footer->setSpacing(UiScale::scaled(8));
    layout->addLayout(m_footer);
    m_spinner = research::spinner(this);
    m_spinner->hide();
    m_done = research::button(QStringLiteral("Done"), this, false, false);
    m_done->setObjectName(QStringLiteral("operator.done"));
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
}

// Everything here is appended, so call it once and after the last input: a section added later
// would land below the stretch, under the result card.
void OperatorSheet::finish(const QList<QPushButton *> &actions)
{
    m_sections->addWidget(m_error);
    m_sections->addWidget(m_result);
    m_sections->addStretch(1);
    for (QPushButton *action : actions)
        m_footer->addWidget(action);
    m_footer->addWidget(m_spinner);
    m_footer->addStretch(1);
    m_footer->addWidget(m_done);
}

// Only records the flag and shows the spinner. Button states stay as they are, so the derived
// sheet must update its own afterwards.
void OperatorSheet::setBusy(bool busy)
{
    m_busy = busy;
    m_spinner->setVisible(busy);
}

// std::nullopt clears and hides the line, whereas an empty string inside the optional would still
// show a blank one.
void OperatorSheet::showError(const std::optional<QString> &message)
{
    m_error->setText(message.value_or(QString()));
    QuietSet::accessibleName(m_error, message.value_or(QString()));
    m_error->setVisible(message.has_value());
}

QLabel *OperatorSheet::resultLine(const QString &text, const QFont &font, ThemeColor color)
{
    QLabel *line = research::label(text, font, color, m_result, true);
    m_resultLayout->addWidget(line);
    return line;
}

} // namespace quorvanta

#include "moc_OperatorSheet.cpp"
