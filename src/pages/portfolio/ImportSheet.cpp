/*
 * Builds a window-modal sheet for pasting holdings as CSV text and hands that text on through a
 * signal; it neither parses nor stores anything itself. The constructor lays out the editor, two
 * message labels that start hidden, and the buttons. Edits and busy changes both lead to
 * updateEnabled(), which decides whether Import can be pressed. The outcome comes back from
 * outside through the message setters, which work independently: setting one message leaves the
 * other as it is.
 */
#include "pages/portfolio/ImportSheet.h"

#include "app/kit/FocusPlace.h"
#include "pages/portfolio/PortfolioWidgets.h"
#include "app/kit/ActionButton.h"
#include "app/kit/AppStyle.h"
#include "app/kit/HeadingRole.h"
#include "app/kit/SheetSize.h"
#include "app/kit/TextTone.h"
#include "pages/portfolio/PortfolioRules.h"
#include "state/UiScale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace quorvanta {

ImportSheet::ImportSheet(QWidget *parent) : SheetDialog(parent)
{
    setObjectName(QStringLiteral("importSheet"));
    setWindowTitle(QStringLiteral("Import Holdings"));
    setWindowModality(Qt::WindowModal);
    // Laid out for 520 at 100 %: grows with the zoom, capped at the screen.
    setFixedWidth(SheetSize::zoomedWidth(this, 520));
    auto *layout = new QVBoxLayout(this);
    const int pad = UiScale::scaled(24);
    layout->setContentsMargins(pad, pad, pad, pad);
    layout->setSpacing(UiScale::scaled(12));

    auto *title = new QLabel(QStringLiteral("Import Holdings"), this);
    title->setFont(Theme::display(20, QFont::Bold));
    setTextTone(title, ThemeColor::ink);
    title->setObjectName(QStringLiteral("importSheet.title"));
    HeadingRole::mark(title);
    layout->addWidget(title);
    auto *hint = new QLabel(QStringLiteral("CSV with header: symbol,exchange,qty,avg_cost,currency"), this);
    hint->setFont(Theme::ui(11));
    setTextTone(hint, ThemeColor::inkSecondary);
    layout->addWidget(hint);

    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("importSheet.editor"));
    m_editor->setAccessibleName(QStringLiteral("CSV text"));
    m_editor->setFont(Theme::mono(12));
    m_editor->setMinimumHeight(180);
    // Tab moves on to the next control instead of typing a tab character, so the keyboard can
    // leave the editor.
    m_editor->setTabChangesFocus(true);
    // The arguments fill the placeholders by number, not by their place in the text: the first
    // arg() takes %1 to %3, then come radius, padding, ring colour (%6), ring width (%7) and
    // focused padding (%8).
    Appearance::follow(m_editor, [editor = m_editor] {
        // Border plus padding stays the same with and without focus, so the text does not shift:
        // with p = 8 and a ring of 3, it is 1 + 8 = 9 unfocused and 3 + 6 = 9 focused. A ring
        // wider than p + 1 gets zero padding.
        const int p = UiScale::scaled(8);
        // The field's edge stands apart from the sheet; the focus ring takes its place while it has the focus.
        editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3;"
                                             " border-radius: %4px; padding: %5px; }"
                                             " QPlainTextEdit:focus { border: %7px solid %6; padding: %8px; }")
                                  .arg(PortfolioWidgets::rgba(Theme::color(ThemeColor::sunken)), PortfolioWidgets::rgba(Theme::color(ThemeColor::ink)),
                                       PortfolioWidgets::rgba(Theme::color(ThemeColor::fieldEdge)))
                                  .arg(UiScale::scaled(6))
                                  .arg(p)
                                  .arg(PortfolioWidgets::rgba(AppStyle::focusRing()))
                                  .arg(AppStyle::focusRingWidth())
                                  .arg(std::max(0, p + 1 - AppStyle::focusRingWidth())));
    });
    connect(m_editor, &QPlainTextEdit::textChanged, this, &ImportSheet::updateEnabled);
    layout->addWidget(m_editor);

    m_success = new QLabel(this);
    m_success->setObjectName(QStringLiteral("importSheet.success"));
    // Plain text keeps any markup in a message from being rendered; it shows as typed.
    m_success->setTextFormat(Qt::PlainText);
    m_success->setWordWrap(true);
    m_success->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_success->setFont(Theme::ui(11));
    setTextTone(m_success, ThemeColor::up);
    // A hidden label takes no room in the layout until a message arrives.
    m_success->hide();
    layout->addWidget(m_success);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("importSheet.error"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(Theme::ui(11));
    setTextTone(m_error, ThemeColor::down);
    m_error->hide();
    layout->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new ActionButton(QStringLiteral("Cancel"), QString(), ActionButton::Look::bordered, this);
    m_cancel->setObjectName(QStringLiteral("importSheet.cancel"));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_import = new ActionButton(QStringLiteral("Import"), QString(), ActionButton::Look::prominent, this);
    m_import->setObjectName(QStringLiteral("importSheet.import"));
    // The click only emits the current text; the sheet stays open and does not mark itself busy.
    connect(m_import, &QPushButton::clicked, this, [this] { Q_EMIT importRequested(m_editor->toPlainText()); });
    buttons->addWidget(m_import);
    layout->addLayout(buttons);
    Appearance::follow(this, [this] {
        QPalette p = palette();
        p.setColor(QPalette::Window, Theme::color(ThemeColor::canvas));
        setPalette(p);
    });
    // Sets the button's first state; it has to follow the creation of m_import, which
    // updateEnabled() uses.
    updateEnabled();
}

QString ImportSheet::text() const
{
    return m_editor->toPlainText();
}

void ImportSheet::setText(const QString &text)
{
    // Setting the same text again would reset the cursor and the undo history, so equal text is
    // left alone.
    if (m_editor->toPlainText() != text)
        m_editor->setPlainText(text);
}

void ImportSheet::setSuccessMessage(const std::optional<QString> &message, bool partial)
{
    // An import that skipped rows is told in the warning colour, not the success one.
    setTextTone(m_success, partial ? ThemeColor::warn : ThemeColor::up);
    m_success->setText(message.value_or(QString()));
    // Visibility follows whether a message is present, not whether it is empty: nullopt hides the
    // label, an empty string still shows it.
    m_success->setVisible(message.has_value());
}

void ImportSheet::setError(const std::optional<QString> &message)
{
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
}

void ImportSheet::setBusy(bool busy)
{
    m_busy = busy;
    updateEnabled();
}

void ImportSheet::updateEnabled()
{
    // Only Import is switched here; the editor and Cancel stay usable while busy.
    FocusPlace::setEnabled(m_import, PortfolioRules::importEnabled(m_busy, m_editor->toPlainText()));
}

} // namespace quorvanta

#include "moc_ImportSheet.cpp"
