#pragma once

// The small views every settings pane is made of: the scrolling pane background, titled cards, help buttons,
// key and value lines, hairline rules inside a card, and the status tiles of the page's header row.

#include "app/kit/CardFrame.h"
#include "app/kit/OverlayScrollArea.h"
#include "app/kit/Theme.h"
#include "state/SettingsPane.h"

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;
class QScrollBar;
class QVBoxLayout;

namespace quorvanta {

class AppState;
class ElidedLabel;
class RowHover;
class ToneDot;

// "Account", "Models", "Keys", "Connections", "Preferences" or "Support".
QString settingsPaneTitle(SettingsPane pane);

// The width of the settings column (tiles and panes), round(880 × uiScale), margins included.
int settingsColumnCap();

// Lets an operation run to its end on its own, whatever happens to the view that started it.
template<class T>
void runDetached(QCoro::Task<T> task)
{
    Q_UNUSED(task);
}

// Has assistive technology speak `text` for `note` (a pane's status note, or the page's announcer). The toolkit
// has no announcement call of its own, so the note's accessible name and description take the text and the
// change is posted as name, description and alert events, which screen readers read out. Nothing on screen
// changes.
void announce(QWidget *note, const QString &text);

// A small push button of the panes: bordered, prominent (filled with the accent) or borderless (text only).
enum class SettingsButtonStyle { bordered, prominent, borderless };
QPushButton *settingsButton(const QString &text, SettingsButtonStyle style, QWidget *parent = nullptr);

// Keeps the Tab order of the controls under `root` in reading order (rows top to bottom, left to right within a
// row) while rows are added, shown and hidden, so that controls built later than what stands below them are not
// left to the end of the chain.
void keepTabsInReadingOrder(QWidget *root);

// Puts plain text on the clipboard in place of whatever was there.
void copyPlainText(const QString &text);

// An invisible point on the page that only speaks: its announcements change nothing on screen.
class Announcer final : public QWidget
{
    Q_OBJECT
public:
    explicit Announcer(QWidget *parent = nullptr);
    // The last text announced, empty before the first.
    QString lastAnnouncement() const { return m_last; }
    void say(const QString &text);

private:
    QString m_last;
};

// The scrolling background of a pane: a column of cards, round(16 × uiScale) apart, in the settings column,
// round(20 × uiScale) from the top and bottom, on the page background from edge to edge. Its scroll bar lies
// over the right margin and takes no width, so the column stays where the tiles' column is, scrolling or not.
// Inside a page that scrolls as a whole it scrolls nothing of its own (see setScrollsItself).
class SettingsSurface : public OverlayScrollArea
{
    Q_OBJECT
public:
    explicit SettingsSurface(QWidget *parent = nullptr);

    // Appends a card (or any view) to the column; the surface takes ownership.
    void addCard(QWidget *card);
    QVBoxLayout *column() const { return m_column; }
    // The widget holding the column (the parent for cards built before they are added).
    QWidget *columnWidget() const { return m_columnWidget; }

    // Off: the surface is as tall as its column needs at its width and follows the column as it grows or
    // shrinks, for a scroll area around it to scroll (the settings page, whose title, tabs and tiles scroll
    // away with the pane). On (the default): it scrolls its column in whatever height it is given.
    void setScrollsItself(bool scrolls);
    bool scrollsItself() const { return m_scrolls; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_columnWidget;
    QVBoxLayout *m_column;
    bool m_scrolls = true;
};

class InfoButton;

// A titled card: the upper-cased title (with an optional help button and an optional trailing view on its
// line), an optional note under it, then the body the pane adds through body().
class SettingsCard final : public CardFrame
{
    Q_OBJECT
public:
    explicit SettingsCard(const QString &title, std::optional<QString> note = std::nullopt,
                          std::optional<QString> info = std::nullopt, QWidget *trailing = nullptr,
                          QWidget *parent = nullptr);

    QString title() const { return m_title; }
    // The body's column, round(12 × uiScale) between items.
    QVBoxLayout *body() const { return m_body; }
    void addWidget(QWidget *widget);

    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *noteLabel() const { return m_noteLabel; } // nullptr without a note
    InfoButton *infoButton() const { return m_info; } // nullptr without help text
    QWidget *trailing() const { return m_trailing; }

    // The card's padding and corner radius, round(16 × uiScale) and round(8 × uiScale).
    static CardStyle cardStyle();

private:
    QString m_title;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_noteLabel = nullptr;
    InfoButton *m_info = nullptr;
    QWidget *m_trailing = nullptr;
    QVBoxLayout *m_body = nullptr;
};

// The popover an InfoButton shows: the help text, 320 wide, padded round(16 × uiScale).
class InfoPopover final : public QFrame
{
    Q_OBJECT
public:
    InfoPopover(const QString &body, QWidget *parent);
    QLabel *text() const { return m_text; }

Q_SIGNALS:
    void closed();

protected:
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_text;
};

// A borderless "info.circle" button in the accent colour: hovering shows the help as a tooltip, clicking opens
// it in a popover under the button until a click outside or Escape closes it.
class InfoButton final : public QToolButton
{
    Q_OBJECT
public:
    InfoButton(const QString &title, const QString &body, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString body() const { return m_body; }
    bool shown() const { return m_shown; }
    InfoPopover *popover() const { return m_popover; }

    void showPopover();

Q_SIGNALS:
    void shownChanged(bool shown);

private:
    void setShown(bool shown);

    QString m_title;
    QString m_body;
    bool m_shown = false;
    QPointer<InfoPopover> m_popover;
};

// A key and value line: the key in a 132-wide column (wrapping inside it), the selectable value in the rest
// (monospaced at 11 or the text face at 12, in `tint` or the primary text colour), an optional help button.
// One accessible element named "key: value".
class FactRow final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int keyColumnWidth = 132;

    FactRow(const QString &key, const QString &value, bool mono = false, std::optional<ThemeColor> tint = std::nullopt,
            std::optional<QString> info = std::nullopt, QWidget *parent = nullptr);

    QString key() const { return m_key; }
    QString value() const { return m_value; }
    bool mono() const { return m_mono; }
    std::optional<ThemeColor> tint() const { return m_tint; }

    // Updates the value (and its colour) in place.
    void setValue(const QString &value, std::optional<ThemeColor> tint = std::nullopt);

    QLabel *keyLabel() const { return m_keyLabel; }
    QLabel *valueLabel() const { return m_valueLabel; }
    InfoButton *infoButton() const { return m_info; }

private:
    void applyTint();

    QString m_key;
    QString m_value;
    bool m_mono;
    std::optional<ThemeColor> m_tint;
    QLabel *m_keyLabel;
    QLabel *m_valueLabel;
    InfoButton *m_info = nullptr;
};

// A 1-point hairline across the card.
class CardRule final : public QWidget
{
    Q_OBJECT
public:
    explicit CardRule(QWidget *parent = nullptr);
};

// A status tile of the settings page: a dot in the tone, the upper-cased label over the one-line value, on a
// rounded card that lights up under the pointer. A click opens the tile's pane.
class StatusTile final : public QAbstractButton
{
    Q_OBJECT
public:
    StatusTile(const QString &label, const QString &value, ThemeColor tone, SettingsPane pane, AppState &app,
               QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QString value() const { return m_value; }
    ThemeColor tone() const { return m_tone; }
    SettingsPane pane() const { return m_pane; }
    bool hovering() const;
    // 0 (card fill) … 1 (hover fill).
    double hoverProgress() const;

    // Updates the value and the tone in place.
    void setStatus(const QString &value, ThemeColor tone);

    // "label: value. Open <pane title>."
    static QString accessibleLabel(const QString &label, const QString &value, SettingsPane pane);

    ElidedLabel *valueLabel() const { return m_valueLabel; }
    QLabel *labelLabel() const { return m_labelLabel; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshAccessibility();

    QString m_label;
    QString m_value;
    ThemeColor m_tone;
    SettingsPane m_pane;
    AppState &m_app;
    RowHover *m_hover = nullptr;
    ToneDot *m_dot;
    QLabel *m_labelLabel;
    ElidedLabel *m_valueLabel;
};

} // namespace quorvanta
