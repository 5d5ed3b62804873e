#pragma once

#include <QUrl>
#include <QWidget>

class QLabel;
class QPushButton;

namespace quorvanta {

class AuthManager;
class UrlOpener;

// The whole window while the user is signed out: why an account is needed, Google sign-in, the browser-wait
// row, the session's last notice and a footer with the site's Privacy and Terms pages and the version.
// Sign in with Apple is not offered on this platform, so its button is never shown.
class SignInView final : public QWidget
{
    Q_OBJECT
public:
    // `site` is the maker's web site (links hidden when it is not valid); `opener` opens them.
    SignInView(AuthManager &auth, QUrl site, UrlOpener *opener, QWidget *parent = nullptr);

    // Where the keyboard starts on this screen: the Google button.
    QWidget *firstControl() const;

private:
    void sync();

    AuthManager &m_auth;
    QPushButton *m_google;
    QPushButton *m_apple;
    QWidget *m_waiting;
    QWidget *m_noticeRow;
    QLabel *m_notice;
};

} // namespace quorvanta
