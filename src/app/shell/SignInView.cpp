/*
 * Builds the signed-out screen and keeps it in step with the sign-in session, which holds all the
 * sign-in state; the view keeps only pointers to its widgets. The constructor lays out a scrolling
 * page with a centred card and a footer, connects the signals and runs sync once. A click on the
 * Google button starts an attempt on the session, whose change signals then lead back to sync.
 * That method rereads the session and sets button text, enabled state and visibility from it,
 * passing the notice through splitTrailingLink so that a link at its end gets a field of its own.
 */
#include "app/shell/SignInView.h"

#include "accounts/AuthManager.h"
#include "app/kit/AppStyle.h"
#include "app/kit/BrandLogo.h"
#include "app/kit/CardFrame.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/Icons.h"
#include "app/kit/Spinner.h"
#include "app/kit/ThemedWidgets.h"
#include "app/shell/ShellWidgets.h"
#include "platform/UrlOpener.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvanta {

using namespace shell;
using namespace Themed;

// The session is kept by reference and the opener as a plain pointer inside the link handlers, so
// both must outlive this view. The opener may be null, in which case the footer links do nothing
// when clicked.
SignInView::SignInView(AuthManager &auth, QUrl site, UrlOpener *opener, QWidget *parent)
    : QWidget(parent), m_auth(auth)
{
    setObjectName(QStringLiteral("signInView"));
    fillWindow(this, ThemeColor::canvas);
    // Captures nothing, so the style callbacks below can hold a copy and get the scale as it
    // stands when they run, not as it was at construction.
    const auto s = [](double n) { return UiScale::scaled(n); };

    // At a large zoom in a small window the screen's content scrolls rather than being squeezed: nothing of it
    // is ever cut short.
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("signInScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The page grows to fill the viewport, which gives the stretches inside it room to centre the
    // card, and it scrolls vertically once its minimum height exceeds the viewport.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus); // a frame, not a stop of the Tab chain
    frame->addWidget(scroll);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("signInPage"));
    fillWindow(page, ThemeColor::canvas);
    scroll->setWidget(page);

    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(s(32), s(32), s(32), s(32));
    // Pairs with the equal stretch added after the card: the two share the spare height, which
    // centres the card and leaves the footer at the bottom edge.
    outer->addStretch(1);

    auto *column = new QWidget(page);
    column->setMaximumWidth(460);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(s(24));

    auto *header = new QHBoxLayout;
    header->setSpacing(s(12));
    auto *logo = new QLabel(column);
    logo->setObjectName(QStringLiteral("signInLogo"));
    logo->setFixedSize(44, 44);
    logo->setPixmap(BrandLogo::rounded(44, 10, logo->devicePixelRatioF()));
    header->addWidget(logo);
    auto *names = new QVBoxLayout;
    names->setSpacing(s(2));
    names->addWidget(label(QStringLiteral("Quorvanta"), Theme::display(20, QFont::Bold), ThemeColor::ink, column));
    names->addWidget(label(QStringLiteral("Local-first portfolio research"), Theme::ui(11), ThemeColor::inkSecondary,
                           column));
    header->addLayout(names);
    header->addStretch(1);
    col->addLayout(header);

    auto *card = new CardFrame(CardStyle{qreal(s(8)), ThemeColor::surface, ThemeColor::hairline, qreal(s(20))}, column);
    card->setObjectName(QStringLiteral("signInCard"));
    auto *body = new QWidget(card);
    auto *stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(s(12));
    stack->addWidget(label(QStringLiteral("Sign in to continue"), Theme::display(20, QFont::Bold), ThemeColor::ink, body));
    auto *explanation = label(QStringLiteral("Quorvanta is free. An account is required so a support request can be "
                                             "tied to a real person, and so we can reach you about updates. Your keys, "
                                             "holdings, and research stay on this computer either way."),
                              Theme::ui(11), ThemeColor::inkSecondary, body, true);
    explanation->setObjectName(QStringLiteral("signInExplanation"));
    stack->addWidget(explanation);
    stack->addSpacing(s(4));
    m_google = new QPushButton(QStringLiteral("Continue with Google"), body);
    m_google->setObjectName(QStringLiteral("googleSignIn"));
    setSymbol(m_google, QStringLiteral("globe"), ThemeColor::onBrand);
    m_google->setMinimumHeight(s(36));
    // The ring's radius and the border-radius in the sheet below are both s(6); change them
    // together or the ring no longer follows the button's corners.
    AppStyle::ringFilledButton(m_google, [s] { return s(6); });
    // Each arg call fills the lowest-numbered markers still left, so the order of the calls
    // matters: the two colours take %1 and %2, the radius %3 and the disabled fill %4.
    Themed::setStyleSheet(m_google, [s] {
        return AppStyle::focusRingSheet(/*onFill=*/true)
               + QStringLiteral(" QPushButton { background: %1; color: %2; border-radius: %3px; "
                                "font-weight: 600; } QPushButton:disabled { background: %4; }")
                     .arg(css(ThemeColor::accentFill), css(ThemeColor::onBrand))
                     .arg(s(6))
                     .arg(css(ThemeColor::inkMuted));
    });
    stack->addWidget(m_google);
    m_apple = new QPushButton(QStringLiteral("Continue with Apple"), body);
    m_apple->setObjectName(QStringLiteral("appleSignIn"));
    m_apple->setVisible(false); // no Sign in with Apple on this platform
    stack->addWidget(m_apple);

    m_waiting = new QWidget(body);
    m_waiting->setObjectName(QStringLiteral("signInWaiting"));
    auto *waitRow = new QHBoxLayout(m_waiting);
    waitRow->setContentsMargins(0, 0, 0, 0);
    waitRow->setSpacing(s(8));
    auto *spinner = new Spinner(Spinner::Size::small, m_waiting);
    spinner->setObjectName(QStringLiteral("signInSpinner"));
    spinner->setAccessibleName(QStringLiteral("Waiting for the browser"));
    waitRow->addWidget(spinner);
    waitRow->addWidget(label(QStringLiteral("Finish signing in in your browser, then come back."), Theme::ui(11),
                             ThemeColor::inkSecondary, m_waiting));
    waitRow->addStretch(1);
    stack->addWidget(m_waiting);

    const SymbolText notice =
        symbolText(QStringLiteral("exclamationmark.triangle.fill"), Theme::ui(11), ThemeColor::warn, body);
    m_noticeRow = notice.row;
    m_noticeRow->setObjectName(QStringLiteral("signInNoticeRow"));
    m_notice = notice.text;
    m_notice->setObjectName(QStringLiteral("signInNotice"));
    m_notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addWidget(m_noticeRow);
    // A read-only line edit keeps a long link on one line, where it can be scrolled, selected and
    // copied but not changed.
    m_noticeLink = new QLineEdit(body);
    m_noticeLink->setObjectName(QStringLiteral("signInNoticeLink"));
    m_noticeLink->setReadOnly(true);
    m_noticeLink->setAccessibleName(QStringLiteral("Sign-in link"));
    m_noticeLink->setFont(Theme::ui(11));
    m_noticeLink->hide();
    stack->addWidget(m_noticeLink);
    card->setContent(body);
    card->layout()->setAlignment(Qt::Alignment()); // the body takes the card's full width
    col->addWidget(card);

    auto *center = new QHBoxLayout;
    center->addStretch(1);
    // The column takes about ten twelfths of the width until it reaches its 460 maximum. With 480
    // available it gets about 400 and 40 is left on either side; with 600 its share would be 500,
    // so it stops at 460 and the side stretches take the rest.
    center->addWidget(column, 10);
    center->addStretch(1);
    outer->addLayout(center);
    outer->addStretch(1);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(s(12));
    const QFont footFont = Theme::ui(11);
    // A relative address can be a valid QUrl and still have no host, so validity alone would let
    // through links that a browser cannot open.
    if (site.isValid() && !site.host().isEmpty()) {
        for (const auto &[text, path] : {std::pair{QStringLiteral("Privacy"), QStringLiteral("/privacy")},
                                         std::pair{QStringLiteral("Terms"), QStringLiteral("/terms")}}) {
            auto *link = new QPushButton(text, page);
            link->setObjectName(QStringLiteral("signInLink") + text);
            link->setFlat(true);
            link->setFont(footFont);
            link->setCursor(Qt::PointingHandCursor);
            Themed::setStyleSheet(link, [] {
                return AppStyle::focusRingSheet()
                       + QStringLiteral(" QPushButton { color: %1;%2 }").arg(css(ThemeColor::inkMuted), AppStyle::buttonPadding(0, 2));
            });
            // Each link gets its own copy of the site with only the path replaced: a site path of
            // /home becomes /privacy or /terms, while scheme, host and port stay. The handler
            // captures the copy by value because this variable ends with the loop pass.
            QUrl target = site;
            target.setPath(path);
            connect(link, &QPushButton::clicked, this, [opener, target] {
                if (opener)
                    opener->open(target);
            });
            footer->addWidget(link);
        }
    }
    footer->addStretch(1);
    QFont versionFont = footFont;
    versionFont.setStyleHint(QFont::Monospace);
    footer->addWidget(label(QStringLiteral("v") + appVersion(), versionFont, ThemeColor::inkMuted, page));
    outer->addLayout(footer);

    connect(m_google, &QPushButton::clicked, this, [this] {
        // The attempt outlives this screen: the session object carries it to its end.
        QCoro::Task<> attempt = m_auth.signInWithGoogle();
        // A QCoro task runs from the moment it is called and goes on after its handle is
        // destroyed, so dropping it here cancels nothing. The outcome reaches the view through the
        // session's signals.
        Q_UNUSED(attempt);
    });
    // All three signals share one slot that rereads everything, so their order and any repeats
    // make no difference.
    connect(&auth, &AuthManager::busyChanged, this, &SignInView::sync);
    connect(&auth, &AuthManager::awaitingBrowserChanged, this, &SignInView::sync);
    connect(&auth, &AuthManager::noticeChanged, this, &SignInView::sync);
    // The session may already be busy, waiting or holding a notice when the view is made, and no
    // signal would report that; this call also hides the waiting and notice rows when they have
    // nothing to show.
    sync();
}

QWidget *SignInView::firstControl() const
{
    // The same button is returned in every state, including while sync has it disabled.
    return m_google;
}

void SignInView::sync()
{
    const bool waiting = m_auth.awaitingBrowser();
    m_google->setText(waiting ? QStringLiteral("Waiting for Google\u2026") : QStringLiteral("Continue with Google"));
    // Being busy and waiting for the browser are separate states: either one blocks a second
    // attempt, but a session that is busy without waiting keeps the usual button text and shows no
    // waiting row.
    FocusPlace::setEnabled(m_google, !m_auth.busy() && !waiting);
    FocusPlace::setEnabled(m_apple, !m_auth.busy() && !waiting);
    m_waiting->setVisible(waiting);
    const auto &notice = m_auth.notice();
    // With no notice the split runs on an empty string and gives two empty parts, which clears any
    // earlier text and hides the link field.
    const auto [sentence, link] = splitTrailingLink(notice.value_or(QString()));
    m_notice->setText(sentence);
    m_noticeRow->setVisible(notice.has_value() && !notice->isEmpty());
    m_noticeLink->setText(link);
    // setText leaves the cursor at the end, which would scroll a long link to its tail; moving it
    // to 0 shows the scheme and host first.
    m_noticeLink->setCursorPosition(0);
    m_noticeLink->setVisible(!link.isEmpty());
}

// Splits off the last word when it is a web link. For "Open L", where L stands for a link, the
// last blank is at 4, so the link is the text from 5 on and the sentence is "Open".
std::pair<QString, QString> SignInView::splitTrailingLink(const QString &notice)
{
    const qsizetype blank = notice.lastIndexOf(u' ');
    const QString last = notice.mid(blank + 1);
    // The notice comes back whole, with an empty link, when it has no blank (even if it is nothing
    // but a link), when it ends in a blank, or when its last word lacks a lower-case http or https
    // prefix. Punctuation straight after a link counts as part of it.
    if (blank < 0 || !(last.startsWith(QLatin1StringView("https://")) || last.startsWith(QLatin1StringView("http://"))))
        return {notice, QString()};
    return {notice.left(blank).trimmed(), last};
}

} // namespace quorvanta

#include "moc_SignInView.cpp"
