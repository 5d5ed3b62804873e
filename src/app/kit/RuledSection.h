#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace quorvanta {

// A titled block: the title as a small tracked upper-case overline, then the content, at the leading edge of
// the full width. No line is drawn; a page that wants a divider draws it inside the content.
class RuledSection final : public QWidget
{
    Q_OBJECT
public:
    explicit RuledSection(const QString &title, QWidget *content = nullptr, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    // Shows a new title (in capitals, read as written).
    void setTitle(const QString &title);
    QWidget *content() const { return m_content; }
    // Replaces the content (the section takes ownership).
    void setContent(QWidget *content);

private:
    void applyTheme();

    QLabel *m_title;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_layout;
};

} // namespace quorvanta
