#pragma once

#include <QPushButton>

namespace quorvanta {

// A push button in one of the two looks the pages use: bordered (a raised outline) or prominent (filled with
// the accent). An optional leading symbol is tinted like the text. Colours follow light and dark. A prominent
// button with the focus shows the kit's ring for filled buttons (AppStyle::filledFocusRing).
class ActionButton final : public QPushButton
{
    Q_OBJECT

public:
    enum class Look { bordered, prominent, plain };

    ActionButton(const QString &text, const QString &symbol, Look look, QWidget *parent = nullptr);

    Look look() const { return m_look; }
    void setLook(Look look);
    // Changes the text and the symbol together.
    void setLabel(const QString &text, const QString &symbol);
    QString symbol() const { return m_symbol; }

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyTheme();

    QString m_symbol;
    Look m_look;
};

} // namespace quorvanta
