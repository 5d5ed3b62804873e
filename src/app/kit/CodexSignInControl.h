#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;

namespace quorvanta {

class AppState;
class UrlOpener;

// Signs the local core in to a ChatGPT subscription with a device code. The button asks the core for a code,
// then opens the verification page in the browser; the code stays on screen for the user to type there, and
// the state's poll tells when the core holds the sign-in. The control keeps no state of its own: it shows the
// state's four ChatGPT sign-in fields.
class CodexSignInControl final : public QWidget
{
    Q_OBJECT
public:
    CodexSignInControl(AppState &app, UrlOpener *opener, QWidget *parent = nullptr);

private:
    void sync();
    QCoro::Task<> signIn();

    AppState &m_app;
    UrlOpener *m_opener;
    QWidget *m_signedIn;
    QWidget *m_buttonRow;
    QPushButton *m_button;
    QWidget *m_codeColumn;
    QLabel *m_code;
    QLabel *m_error;
};

} // namespace quorvanta
