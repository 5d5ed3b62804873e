#pragma once

#include <QWidget>

#include <optional>

namespace quorvanta {

class PageColumnLayout;

// A centred page column: its content gets side margins of round(24 × uiScale) and the whole column (margins
// included) is at most the page cap wide, centred in whatever width it is offered. The cap is the enclosing
// PageShell's, else the default cap.
class PageColumn final : public QWidget
{
    Q_OBJECT
public:
    explicit PageColumn(QWidget *content, QWidget *parent = nullptr);
    // With a cap of its own instead of the page's.
    PageColumn(QWidget *content, int cap, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    int cap() const;
    // Replaces the column's own cap.
    void setCap(int cap);
    // The cap it follows changed: lay out again.
    void capChanged();

protected:
    bool event(QEvent *event) override;

private:
    QWidget *m_content;
    std::optional<int> m_ownCap;
    PageColumnLayout *m_layout;
};

} // namespace quorvanta
