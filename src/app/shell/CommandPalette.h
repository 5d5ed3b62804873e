#pragma once

#include "app/kit/PaletteCommand.h"

#include <QImage>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace quorvanta {

class AppState;
class SelectableList;

// The floating panel from which the user jumps to a page or runs an interface command by typing a few
// letters. Built anew each time it is shown: empty query, the first command highlighted, focus in the field.
// Up and Down move the highlight, Return runs it, Escape closes the palette.
class CommandPalette final : public QWidget
{
    Q_OBJECT
public:
    explicit CommandPalette(AppState &app, QWidget *parent = nullptr);

    // The nine commands with their actions bound to the state.
    QList<PaletteCommand> commands() const;
    QList<PaletteCommand> filteredCommands() const;
    std::optional<QString> selection() const { return m_selection; }
    QString query() const;
    SelectableList *list() const { return m_list; }

    // The palette's opacity while it comes and goes (its card fades; the layer under it fades the rest).
    void setOpacity(double opacity);
    double opacity() const;
    // The palette's drop shadow, for the layer under it to draw (at shadowOffset() from the palette's corner).
    static QImage shadowImage(qreal devicePixelRatio);
    static QPoint shadowOffset();

    void moveSelection(int step);
    void runSelected();
    void execute(const PaletteCommand &command);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void syncSelection();
    void rebuildRows();
    void restyleRows();

    AppState &m_app;
    std::optional<QString> m_selection;
    QWidget *m_card;
    QLineEdit *m_field;
    SelectableList *m_list;
};

} // namespace quorvanta
