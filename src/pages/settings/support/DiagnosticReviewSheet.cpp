/*
 * Shows a finished report for reading and turns the buttons into signals, leaving copying, saving
 * and mailing to whoever opened it. The constructor builds the whole sheet from the report it is
 * given. The report is read only there, so a newer report needs a new sheet. Both save buttons
 * raise the same signal, told apart by its flag, and setCopied lets the owner show that a copy was
 * made.
 */
#include "pages/settings/support/DiagnosticReviewSheet.h"

#include "app/kit/HeadingRole.h"
#include "app/kit/SheetSize.h"
#include "app/kit/ThemedWidgets.h"
#include "pages/settings/SettingsBlocks.h"
#include "pages/settings/support/SupportLinks.h"
#include "pages/settings/support/SupportRules.h"
#include "state/UiScale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvanta {

namespace {

// One caption over its value for the summary strip. The object name is built from the caption,
// lower-cased with underscores for spaces, so APP EVENTS becomes review.stat.app_events; changing
// a caption changes that name. The accessible name joins caption and value into one phrase.
QWidget *stat(const QString &label, const QString &value, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("review.stat.") + label.toLower().replace(u' ', u'_'));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QFont labelFont = Theme::ui(9);
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    column->addWidget(Themed::label(label, labelFont, ThemeColor::inkFaint, box));
    QLabel *shown = Themed::label(value, Theme::mono(12), ThemeColor::ink, box);
    shown->setObjectName(QStringLiteral("review.stat.value"));
    column->addWidget(shown);
    box->setAccessibleName(label + QStringLiteral(": ") + value);
    return box;
}

} // namespace

DiagnosticReviewSheet::DiagnosticReviewSheet(const Diagnostics::Report &report, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("support.reviewSheet"));
    setWindowTitle(QStringLiteral("Diagnostic file"));
    setWindowModality(Qt::WindowModal);
    // 720 × 620 at 100 %; larger with the interface zoom, as far as the screen allows.
    setFixedSize(SheetSize::zoomed(this, QSize(720, 620)));
    Themed::fill(this, ThemeColor::canvas);

    auto *column = new QVBoxLayout(this);
    const int pad = UiScale::scaled(20);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(UiScale::scaled(12));

    QLabel *heading =
        Themed::label(QStringLiteral("This is exactly what will be sent"), Theme::display(15), ThemeColor::ink, this);
    heading->setObjectName(QStringLiteral("review.heading"));
    HeadingRole::mark(heading);
    column->addWidget(heading);
    column->addWidget(Themed::label(
        QStringLiteral("Read it. Nothing is sent, saved or attached until you press a button below."), Theme::ui(11),
        ThemeColor::inkSecondary, this, true));

    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("review.summary"));
    // The style is a function, so each call computes the colours and radius from the current theme
    // and scale. The dot in the object name is escaped, or the selector would read summary as a
    // class.
    Themed::setStyleSheet(strip, [] {
        return QStringLiteral("#review\\.summary { background: %1; border-radius: %2px; }")
            .arg(Themed::css(Theme::color(ThemeColor::sunken)))
            .arg(UiScale::scaled(6));
    });
    // Without this attribute a plain QWidget may leave the style sheet's background and rounded
    // corners unpainted.
    strip->setAttribute(Qt::WA_StyledBackground);
    auto *stats = new QHBoxLayout(strip);
    stats->setContentsMargins(UiScale::scaled(12), UiScale::scaled(8), UiScale::scaled(12), UiScale::scaled(8));
    stats->setSpacing(UiScale::scaled(16));
    stats->addWidget(stat(QStringLiteral("REF"), report.ref, strip));
    stats->addWidget(stat(QStringLiteral("APP EVENTS"), QString::number(report.appEvents), strip));
    stats->addWidget(stat(QStringLiteral("CORE LINES"), QString::number(report.coreLines), strip));
    stats->addWidget(stat(QStringLiteral("SIZE"), SupportRules::reportSize(report.text), strip));
    // Takes the spare width, so the figures stay packed together at one end.
    stats->addStretch(1);
    column->addWidget(strip);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("review.text"));
    m_text->setAccessibleName(QStringLiteral("Diagnostic file text"));
    m_text->setReadOnly(true);
    // Must follow setReadOnly, which sets these flags itself; the keyboard flag lets the text be
    // selected without a mouse.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setPlainText(report.text);
    m_text->setFont(Theme::mono(11));
    m_text->setMinimumHeight(320);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The three colours fill %1 to %3 in one call; the radius and then the padding take %4 and %5
    // in order.
    Themed::setStyleSheet(m_text, [] {
        return QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                              " padding: %5px; }")
            .arg(Themed::css(Theme::color(ThemeColor::surface)), Themed::css(Theme::color(ThemeColor::ink)),
                 Themed::css(Theme::color(ThemeColor::hairline)))
            .arg(UiScale::scaled(8))
            .arg(UiScale::scaled(12));
    });
    // Only this row stretches, so the text takes the height the other rows leave.
    column->addWidget(m_text, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(UiScale::scaled(8));
    m_close = settingsButton(QStringLiteral("Close"), SettingsButtonStyle::bordered, this);
    m_close->setObjectName(QStringLiteral("review.close"));
    m_copy = settingsButton(QStringLiteral("Copy"), SettingsButtonStyle::bordered, this);
    m_copy->setObjectName(QStringLiteral("review.copy"));
    m_save = settingsButton(QStringLiteral("Save file\u2026"), SettingsButtonStyle::bordered, this);
    m_save->setObjectName(QStringLiteral("review.save"));
    // The caption shows just the local part and the @ of the bug address, taken from SupportLinks
    // so the two cannot differ. The doubled && below displays one &; a single one would mark a
    // shortcut letter.
    const QString local = SupportLinks::bugReportAddress().section(u'@', 0, 0);
    m_saveAndMail = settingsButton(QStringLiteral("Save && email ") + local + u'@', SettingsButtonStyle::prominent, this);
    m_saveAndMail->setObjectName(QStringLiteral("review.saveAndMail"));
    buttons->addWidget(m_close);
    buttons->addStretch(1);
    buttons->addWidget(m_copy);
    buttons->addWidget(m_save);
    buttons->addWidget(m_saveAndMail);
    column->addLayout(buttons);

    // Escape rejects the dialog, which is the Close button's answer too.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_copy, &QPushButton::clicked, this, &DiagnosticReviewSheet::copyRequested);
    // false saves only; true below asks for a mail draft after the save.
    connect(m_save, &QPushButton::clicked, this, [this] { Q_EMIT saveRequested(false); });
    connect(m_saveAndMail, &QPushButton::clicked, this, [this] { Q_EMIT saveRequested(true); });
}

// Changes the caption only; the owner calls it again with false to restore Copy.
void DiagnosticReviewSheet::setCopied(bool copied)
{
    m_copy->setText(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
}

} // namespace quorvanta

#include "moc_DiagnosticReviewSheet.cpp"
