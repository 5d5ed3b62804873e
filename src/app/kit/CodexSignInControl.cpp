/*
 * Builds the ChatGPT sign-in's parts once, in the constructor, and afterwards shows, hides and
 * fills them from the state. A press of the button runs signIn(), which waits for the state's
 * login request and then opens the verification link it finds there. Code, error and success do
 * not come back through that call: they reach the labels when the state reports a changed field
 * and sync() reads it. The control therefore holds nothing that could disagree with the state.
 */
#include "app/kit/CodexSignInControl.h"

#include "app/kit/Appearance.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/Icons.h"
#include "app/kit/Theme.h"
#include "platform/UrlOpener.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace quorvanta {

namespace {

QLabel *text(const QString &value, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setFont(font);
    return label;
}

// The label's text in a theme colour, in step with light and dark.
void paint(QLabel *label, ThemeColor color)
{
    Appearance::follow(label, [label, color] {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Theme::color(color));
        label->setPalette(p);
    });
}

} // namespace

// The state is kept by reference, so it has to outlive the control. The opener may be null:
// signIn() then still asks for a code, but opens no page.
CodexSignInControl::CodexSignInControl(AppState &app, UrlOpener *opener, QWidget *parent)
    : QWidget(parent), m_app(app), m_opener(opener)
{
    setObjectName(QStringLiteral("codexSignIn"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(std::lround(8 * UiScale::uiScale())));

    // Signed in: the seal and the line, nothing else.
    m_signedIn = new QWidget(this);
    m_signedIn->setObjectName(QStringLiteral("codexSignedIn"));
    auto *sealRow = new QHBoxLayout(m_signedIn);
    sealRow->setContentsMargins(0, 0, 0, 0);
    sealRow->setSpacing(6);
    auto *seal = new QLabel(m_signedIn);
    seal->setObjectName(QStringLiteral("codexSignedInSeal"));
    Appearance::follow(seal, [seal] {
        // The seal is drawn 1.3 times the size of the text beside it, so a layout size of 13 gives
        // 16.9, rounded to 17. Size and colour are worked out inside the callback because a
        // pixmap, unlike a palette, carries its colour in its pixels and has to be made again.
        const int size = int(std::lround(Theme::layoutPoints(Theme::display(13)) * 1.3));
        seal->setPixmap(Icons::pixmap(QStringLiteral("checkmark.seal.fill"), size, Theme::color(ThemeColor::ok),
                                      seal->devicePixelRatioF()));
    });
    sealRow->addWidget(seal);
    auto *signedInText = text(QStringLiteral("Signed in to ChatGPT"), Theme::display(13, QFont::Normal), m_signedIn);
    signedInText->setObjectName(QStringLiteral("codexSignedInText"));
    paint(signedInText, ThemeColor::ok);
    sealRow->addWidget(signedInText);
    sealRow->addStretch(1);
    column->addWidget(m_signedIn);

    // The button is never disabled: each press asks again (and opens a link still held).
    m_buttonRow = new QWidget(this);
    auto *buttonRow = new QHBoxLayout(m_buttonRow);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    m_button = new QPushButton(QStringLiteral("Sign in with ChatGPT"), m_buttonRow);
    m_button->setObjectName(QStringLiteral("codexSignInButton"));
    buttonRow->addWidget(m_button);
    buttonRow->addStretch(1);
    column->addWidget(m_buttonRow);

    m_codeColumn = new QWidget(this);
    m_codeColumn->setObjectName(QStringLiteral("codexCodeColumn"));
    auto *codeColumn = new QVBoxLayout(m_codeColumn);
    codeColumn->setContentsMargins(0, 0, 0, 0);
    codeColumn->setSpacing(int(std::lround(4 * UiScale::uiScale())));
    auto *enter = text(QStringLiteral("Enter this code in the browser tab that just opened:"),
                       Theme::display(11, QFont::Medium), m_codeColumn);
    enter->setObjectName(QStringLiteral("codexEnterCode"));
    paint(enter, ThemeColor::inkSecondary);
    codeColumn->addWidget(enter);
    m_code = text(QString(), Theme::mono(20, QFont::Medium), m_codeColumn);
    m_code->setObjectName(QStringLiteral("codexUserCode"));
    // Lets the user select the code and copy it instead of typing it over.
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    paint(m_code, ThemeColor::ink);
    codeColumn->addWidget(m_code);
    auto *waiting = text(QStringLiteral("Waiting for approval \u2014 this updates on its own."),
                         Theme::display(11, QFont::Medium), m_codeColumn);
    waiting->setObjectName(QStringLiteral("codexWaiting"));
    paint(waiting, ThemeColor::inkSecondary);
    codeColumn->addWidget(waiting);
    column->addWidget(m_codeColumn);

    m_error = text(QString(), Theme::display(11, QFont::Medium), this);
    m_error->setObjectName(QStringLiteral("codexSignInError"));
    m_error->setWordWrap(true);
    paint(m_error, ThemeColor::danger);
    column->addWidget(m_error);

    connect(m_button, &QPushButton::clicked, this, [this] {
        // The task is dropped when this handler returns. A QCoro coroutine runs on without its
        // task object, so the request is not cut short; nobody waits for its result here.
        QCoro::Task<> running = signIn();
        Q_UNUSED(running);
    });
    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) {
        using F = AppState::Field;
        // These are the four fields sync() and signIn() read; a change of another field leaves the
        // control alone.
        if (field == F::codexSignedIn || field == F::codexUserCode || field == F::codexSignInError
            || field == F::codexVerificationURL)
            sync();
    });
    // The signal tells of later changes alone, so the first look is taken from the state as it is
    // now, which may already hold a sign-in, a code or an error.
    sync();
}

// Signed in wins over the rest: a code or an error still in the state is then hidden. Otherwise
// the button shows, with the code and the error each added if present, so both can stand under it
// at once.
void CodexSignInControl::sync()
{
    const auto &codex = m_app.codex();
    m_signedIn->setVisible(codex.codexSignedIn);
    // Signed in under the focus, the sign-in's controls go with their place kept.
    FocusPlace::setVisible(m_buttonRow, !codex.codexSignedIn);
    // The text is replaced even while its column is hidden, so a code that has gone leaves no old
    // text in the label.
    m_code->setText(codex.codexUserCode.value_or(QString()));
    FocusPlace::setVisible(m_codeColumn, !codex.codexSignedIn && codex.codexUserCode.has_value());
    m_error->setText(codex.codexSignInError.value_or(QString()));
    m_error->setVisible(!codex.codexSignedIn && codex.codexSignInError.has_value());
}

QCoro::Task<> CodexSignInControl::signIn()
{
    // The control may be deleted while the request is under way. The guard is made before the wait
    // and tested first after it, because reading m_opener is already an access to the control.
    QPointer<CodexSignInControl> self(this);
    auto asking = m_app.startCodexLogin();
    co_await std::move(asking);
    // The link of the latest good request, even when this one failed.
    if (!self || !m_opener)
        co_return;
    // Read from the state after the wait, not from the request's result. Without a link, or with
    // an invalid one, nothing is opened. Each press runs its own signIn(), so two presses can open
    // the page twice.
    if (const auto &url = m_app.codex().codexVerificationURL; url && url->isValid())
        m_opener->open(*url);
}

} // namespace quorvanta

#include "moc_CodexSignInControl.cpp"
