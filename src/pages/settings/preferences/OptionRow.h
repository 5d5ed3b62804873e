#pragma once

#include <QAbstractButton>

class QLabel;

namespace quorvanta {

class RowHover;

// One answer of a questionnaire question: a radio mark (single choice) or a check mark (multiple choice), the
// label and, for single choice, a description line. The whole row is the button; the hover highlight reaches
// past the text into the card's margin. Its checked state shows whether the answer is chosen; the owner sets it,
// a click only reports itself.
class OptionRow final : public QAbstractButton
{
    Q_OBJECT

public:
    enum class Kind { single, multiple };

    OptionRow(Kind kind, const QString &value, const QString &label, const QString &description, QWidget *parent = nullptr);

    QString value() const { return m_value; }
    Kind kind() const { return m_kind; }
    // Shows the answer as chosen or not.
    void setChosen(bool chosen);
    bool isChosen() const { return isChecked(); }
    bool isHighlighted() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void nextCheckState() override;

private:
    void restyle();

    Kind m_kind;
    QString m_value;
    QLabel *m_mark;
    RowHover *m_hover;
};

} // namespace quorvanta
