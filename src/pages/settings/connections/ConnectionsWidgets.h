#pragma once

// Small views the Connections pane's sections share: the grouped-form section (header, rounded box of rows,
// footer).

#include <app/kit/Theme.h>
#include <app/kit/ToneDot.h>

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace quorvanta {

// One section of the grouped form: a header over a rounded box whose rows are divided by hairlines, and an
// optional footer under it.
class FormSection final : public QWidget
{
    Q_OBJECT
public:
    FormSection(const QString &header, const QString &footer, QWidget *parent = nullptr);
    // Appends a row to the box (a hairline goes between rows).
    void addRow(QWidget *row);
    // The box's rows, which a section made again empties through KeptPlace::Remaking.
    QVBoxLayout *rows() const { return m_rows; }
    QLabel *headerLabel() const { return m_header; }
    QWidget *box() const { return m_box; }

private:
    QLabel *m_header;
    QWidget *m_box;
    QVBoxLayout *m_rows;
};

// A label for the pane's texts: plain text in the ui face at `size` × uiScale and the colour.
QLabel *paneLabel(const QString &text, double size, ThemeColor color, QWidget *parent, bool wrap = false);

} // namespace quorvanta
