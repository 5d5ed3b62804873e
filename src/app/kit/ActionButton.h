#pragma once

#include <QPushButton>

namespace quorvanta {

// A push button in one of the looks the pages use: bordered (a raised outline), prominent (filled with the
// accent) or plain (accent text, no edge). An optional leading symbol is tinted like the text. Its padding, symbol
// and text grow with the zoom. Colours follow light and dark. A prominent button with the focus shows the kit's
// ring for filled buttons (AppStyle::filledFocusRing), a plain one the kit's ring, as it has no edge to colour.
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
    // The text's size in points at 100 % (12 unless set); the symbol is sized to it.
    void setTextSize(double points);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyTheme();

    QString m_symbol;
    Look m_look;
    double m_textSize = 12;
};

} // namespace quorvanta
