// Every kind of push button the pages make keeps room round its text that grows with the zoom: the style's own
// buttons (plain, flat, with text only or a tool button showing text) as well as those styled by a sheet of their
// own (the kit's action buttons, bordered and prominent buttons, the research and settings pages' buttons). At 200 %
// the room round the text is twice its 100 % size, and no text is cut.

#include "FakeAppearanceSource.h"

#include "app/kit/ActionButton.h"
#include "app/kit/AppStyle.h"
#include "app/kit/ThemedWidgets.h"
#include "pages/research/ResearchWidgets.h"
#include "pages/settings/SettingsBlocks.h"
#include "state/UiScale.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <memory>

namespace quorvanta::testing {

namespace {

struct ButtonKind
{
    const char *what;
    std::function<QAbstractButton *(QWidget *)> make;
};

QList<ButtonKind> buttonKinds()
{
    const QString text = QStringLiteral("Preview statements");
    return {
        // Sized by the style: its margin, and its least width for a short text.
        {"a plain push button", [text](QWidget *p) { return new QPushButton(text, p); }},
        {"a plain push button with a short text (Open)",
         [](QWidget *p) { return new QPushButton(QStringLiteral("Open"), p); }},
        {"a flat push button",
         [text](QWidget *p) {
             auto *b = new QPushButton(text, p);
             b->setFlat(true);
             return b;
         }},
        {"a tool button showing text",
         [text](QWidget *p) {
             auto *b = new QToolButton(p);
             b->setText(text);
             b->setToolButtonStyle(Qt::ToolButtonTextOnly);
             return b;
         }},
        // Styled by sheets of their own.
        {"a bordered action button",
         [text](QWidget *p) { return new ActionButton(text, QString(), ActionButton::Look::bordered, p); }},
        {"a prominent action button",
         [text](QWidget *p) { return new ActionButton(text, QString(), ActionButton::Look::prominent, p); }},
        {"a plain action button",
         [text](QWidget *p) { return new ActionButton(text, QString(), ActionButton::Look::plain, p); }},
        {"a bordered button",
         [text](QWidget *p) {
             auto *b = new QPushButton(text, p);
             Themed::setBordered(b, false);
             return b;
         }},
        {"a prominent bordered button",
         [text](QWidget *p) {
             auto *b = new QPushButton(text, p);
             Themed::setBordered(b, true);
             return b;
         }},
        // The research sheets' Answer, Skip, Preview and Done.
        {"a research button", [text](QWidget *p) { return research::button(text, p); }},
        {"a prominent research button", [text](QWidget *p) { return research::button(text, p, true); }},
        {"a plain research button",
         [text](QWidget *p) {
             QPushButton *b = research::button(text, p);
             research::setPlain(b);
             return b;
         }},
        // Settings' Save and its other buttons.
        {"a bordered settings button",
         [text](QWidget *p) { return settingsButton(text, SettingsButtonStyle::bordered, p); }},
        {"a prominent settings button",
         [text](QWidget *p) { return settingsButton(text, SettingsButtonStyle::prominent, p); }},
        {"a borderless settings button",
         [text](QWidget *p) { return settingsButton(text, SettingsButtonStyle::borderless, p); }},
    };
}

struct Measured
{
    QSize size;
    // The room between the text and the button's edge on each side, across.
    double margin = 0;
};

Measured measure(const ButtonKind &kind, double zoom)
{
    UiScale::setForTesting(zoom);
    AppStyle::apply(); // the standard controls' text at this zoom
    QWidget host;
    auto *row = new QHBoxLayout(&host);
    QAbstractButton *button = kind.make(&host);
    row->addWidget(button);
    row->addStretch(1);
    host.show();
    host.adjustSize();
    const QSize size = button->sizeHint();
    EXPECT_EQ(button->size(), size) << "laid out at its size";
    const double text = button->fontMetrics().horizontalAdvance(button->text());
    return {size, (size.width() - text) / 2.0};
}

} // namespace

TEST(KitButtonZoom, EveryPushButtonsRoomRoundItsTextFollowsTheZoom)
{
    ScopedDesktop desktop(/*reduceMotion=*/true);
    AppStyle::install();
    for (const ButtonKind &kind : buttonKinds()) {
        SCOPED_TRACE(kind.what);
        const Measured at100 = measure(kind, 1.0);
        const Measured at200 = measure(kind, 2.0);
        RecordProperty(kind.what, QStringLiteral("%1x%2 at 100 %, %3x%4 at 200 %")
                                      .arg(at100.size.width())
                                      .arg(at100.size.height())
                                      .arg(at200.size.width())
                                      .arg(at200.size.height())
                                      .toStdString());
        // No text is cut, at either zoom.
        EXPECT_GT(at100.margin, 0);
        EXPECT_GT(at200.margin, 0);
        // The room round the text is twice as wide at 200 %, give or take the rounding of a pixel each side and of
        // the text's own width.
        EXPECT_NEAR(at200.margin, 2 * at100.margin, 2.0) << at100.margin << " → " << at200.margin;
        // And so is the button's height, give or take the text's line height.
        EXPECT_NEAR(at200.size.height(), 2 * at100.size.height(), 3) << at100.size.height() << " → "
                                                                     << at200.size.height();
    }
    UiScale::resetForTesting();
    AppStyle::apply();
}

} // namespace quorvanta::testing
