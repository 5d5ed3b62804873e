// The standard controls follow the application's look: one gallery of every kind of standard control, drawn in
// light and in dark and after a switch while it is on screen, has the theme's colours where each control draws
// its face, and its text follows the interface scale.

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "ShellTestSupport.h"

#include "app/kit/AppStyle.h"
#include "app/kit/Theme.h"
#include "app/shell/SetupView.h"
#include "state/UiScale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>

#include <map>

namespace quorvanta::testing {

namespace {

using Mode = Appearance::Mode;

// How far the style's own shading (gradients, inactive tabs) may move a face from its palette colour, per
// channel; light and dark faces lie more than 200 apart.
constexpr int kShading = 32;

// Which palette colour a control's face is mostly painted in.
enum class Face { window, base, button };

// One entry of the gallery's checklist. The widget pointer doesn't own: the layout makes each
// widget a child of the gallery's window, so an entry is good only while its Gallery lives.
struct Control
{
    QString name;
    QWidget *widget;
    Face face;
};

// Every kind of standard control the pages use, in one window.
class Gallery
{
public:
    Gallery()
    {
        window.setObjectName(QStringLiteral("controlGallery"));
        auto *bar = new QMenuBar(&window);
        menu = bar->addMenu(QStringLiteral("&File"));
        menu->addAction(QStringLiteral("Refresh Now"));
        menu->addAction(QStringLiteral("Settings\u2026"))->setEnabled(false);
        bar->addMenu(QStringLiteral("&View"));
        auto *grid = new QGridLayout(&window);
        grid->setMenuBar(bar);
        int row = 0;
        // Places a control in the next free cell and lists it for the checks. Despite its name,
        // row counts the controls placed so far: the fifth one, at 4, lands in grid row 4 / 3 = 1,
        // column 4 % 3 = 1.
        const auto add = [&](const QString &name, QWidget *widget, Face face) {
            widget->setObjectName(name);
            grid->addWidget(widget, row / 3, row % 3);
            controls.push_back({name, widget, face});
            ++row;
        };
        add(QStringLiteral("pushButton"), new QPushButton(QStringLiteral("Restart Core")), Face::button);
        auto *tool = new QToolButton;
        tool->setText(QStringLiteral("Tool"));
        tool->setToolButtonStyle(Qt::ToolButtonTextOnly);
        tool->setMinimumSize(90, 30);
        add(QStringLiteral("toolButton"), tool, Face::button);
        combo = new QComboBox;
        combo->addItems({QStringLiteral("Anthropic"), QStringLiteral("OpenAI"), QStringLiteral("Gemini")});
        add(QStringLiteral("comboBox"), combo, Face::button);
        auto *line = new QLineEdit(QStringLiteral("sk-test"));
        line->setMinimumWidth(160);
        add(QStringLiteral("lineEdit"), line, Face::base);
        auto *text = new QTextEdit(QStringLiteral("Notes"));
        text->setFixedHeight(70);
        add(QStringLiteral("textEdit"), text, Face::base);
        add(QStringLiteral("spinBox"), new QSpinBox, Face::base);
        // A check box draws only a small indicator and its text, so most of its area is the window
        // behind it; the radio button, slider and tab bar are judged the same way.
        add(QStringLiteral("checkBox"), new QCheckBox(QStringLiteral("Remember")), Face::window);
        add(QStringLiteral("radioButton"), new QRadioButton(QStringLiteral("Daily")), Face::window);
        auto *slider = new QSlider(Qt::Horizontal);
        slider->setValue(40);
        add(QStringLiteral("slider"), slider, Face::window);
        auto *scroll = new QScrollBar(Qt::Horizontal);
        scroll->setRange(0, 100);
        // The handle's length follows page step / (range + page step), here 20 / 120, a sixth of
        // the groove.
        scroll->setPageStep(20);
        scroll->setMinimumWidth(160);
        add(QStringLiteral("scrollBar"), scroll, Face::button);
        auto *progress = new QProgressBar;
        // Kept well under half of the default 0 to 100, so that the unfilled groove and not the
        // highlight covers most of the bar.
        progress->setValue(30);
        add(QStringLiteral("progressBar"), progress, Face::base);
        auto *tabs = new QTabBar;
        tabs->addTab(QStringLiteral("Holdings"));
        tabs->addTab(QStringLiteral("Orders"));
        add(QStringLiteral("tabBar"), tabs, Face::window);
        // The window owns the model because setModel() does not take ownership. The cells hold no
        // text, which leaves the table's base colour to fill them.
        auto *model = new QStandardItemModel(4, 3, &window);
        model->setHorizontalHeaderLabels({QStringLiteral("Symbol"), QStringLiteral("Qty"), QStringLiteral("LTP")});
        table = new QTableView;
        table->setModel(model);
        table->setFixedHeight(140);
        add(QStringLiteral("tableView"), table, Face::base);
        window.resize(760, 420);
    }

    QWidget window;
    QMenu *menu = nullptr;
    QComboBox *combo = nullptr;
    QTableView *table = nullptr;
    std::vector<Control> controls;
};

// Averages HSL lightness, 0 for black to 255 for white, over each pixel, so text and borders count
// along with the face. The divisor is at least 1, so an empty image gives 0 instead of dividing by
// zero.
double meanLightness(const QImage &image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += QColor(image.pixel(x, y)).lightness();
    return sum / std::max(1, image.width() * image.height());
}

// Takes the expected colour from the style's palette for the mode, not from the widget, so a
// control still holding the previous appearance's palette can't agree with itself.
QColor faceColor(Face face, Mode mode)
{
    const QPalette p = AppStyle::palette(mode);
    switch (face) {
    case Face::window: return p.color(QPalette::Window);
    case Face::base: return p.color(QPalette::Base);
    case Face::button: return p.color(QPalette::Button);
    }
    // Reached only by a value outside the enum; the switch has no default, which lets the compiler
    // warn when a new Face is left out.
    return {};
}

// Whether a picture is as light or as dark as its appearance: the fault is a light control in the dark.
void expectToneOf(const QImage &shot, Mode mode, const QString &what)
{
    // The two limits leave a gap on purpose: a mean of 120, say, fails in either mode, so a
    // half-switched control doesn't pass as light or as dark.
    const double lightness = meanLightness(shot);
    if (mode == Mode::dark)
        EXPECT_LT(lightness, 90) << what.toStdString() << " is light in dark mode";
    else
        EXPECT_GT(lightness, 170) << what.toStdString() << " is dark in light mode";
}

// Checks what is painted, not just which palette is set. The gallery must already be on screen in
// the given mode. The ASSERTs leave only this function when they fail; the calling test goes on to
// its next step.
void expectGalleryIn(Gallery &g, Mode mode)
{
    // One grab of the whole window, cut up below, so that controls without a background of their
    // own are seen with the window's colour behind them.
    const QImage shot = g.window.grab().toImage();
    for (const Control &c : g.controls) {
        const QRect area(c.widget->mapTo(&g.window, QPoint(0, 0)), c.widget->size());
        // Widget geometry is in logical pixels but QImage::copy() counts device pixels. At a ratio
        // of 2, a 90 × 30 control at (10, 20) is cut out from (20, 40) as 180 × 60.
        const QImage part = shot.copy(QRect(area.topLeft() * shot.devicePixelRatio(), area.size() * shot.devicePixelRatio()));
        const QColor face = mostUsedColour(part);
        EXPECT_LE(channelGap(face, faceColor(c.face, mode)), kShading)
            << c.name.toStdString() << ": mostly " << face.name().toStdString() << ", expected "
            << faceColor(c.face, mode).name().toStdString();
        // The commonest colour alone could match while the rest of the control is wrong, so the
        // mean over the whole cut-out is checked too.
        expectToneOf(part, mode, c.name);
    }
    // The menu bar was given to the layout through setMenuBar() and is not in the controls list,
    // so it has to be looked up and checked apart.
    auto *bar = g.window.findChild<QMenuBar *>();
    expectToneOf(bar->grab().toImage(), mode, QStringLiteral("menu bar"));
    EXPECT_LE(channelGap(mostUsedColour(bar->grab().toImage()), faceColor(Face::window, mode)), kShading);
    expectToneOf(g.table->horizontalHeader()->grab().toImage(), mode, QStringLiteral("table header"));
    // Text in the controls is the theme's ink.
    EXPECT_EQ(g.combo->palette().color(QPalette::ButtonText), Theme::color(ThemeColor::ink, mode));
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), Theme::color(ThemeColor::surface, mode));

    // Pop-ups: a menu and the combo box's list.
    g.menu->popup(g.window.mapToGlobal(QPoint(10, 10)));
    // Menus and combo lists are top-level windows that the gallery's grab doesn't include; each is
    // waited for, grabbed by itself and closed before the next one opens.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g.menu, quorvanta::test::kHungAfterMs));
    expectToneOf(g.menu->grab().toImage(), mode, QStringLiteral("menu"));
    g.menu->hide();
    g.combo->showPopup();
    // The list view sits inside a separate pop-up container; window() reaches that container, so
    // its frame is judged as well.
    QWidget *popup = g.combo->view()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, quorvanta::test::kHungAfterMs));
    expectToneOf(popup->grab().toImage(), mode, QStringLiteral("combo box pop-up"));
    g.combo->hidePopup();

    // A message box, as a page's confirmation would show.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quorvanta"), QStringLiteral("Remove this holding?"),
                    QMessageBox::Yes | QMessageBox::No, &g.window);
    // show() returns at once, where exec() would block the test in the box's own event loop.
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, quorvanta::test::kHungAfterMs));
    const QImage boxShot = box.grab().toImage();
    expectToneOf(boxShot, mode, QStringLiteral("message box"));
    EXPECT_LE(channelGap(mostUsedColour(boxShot), faceColor(Face::window, mode)), kShading);
    box.hide();
}

} // namespace

// Runs the same checks three times on one set of widgets: light, dark, light again. The last pass
// catches colours that stay behind from the dark one. Nothing waits between a switch and the grab
// that follows, so the new colours must be in place by the time setDark() returns.
TEST(ControlGallery, StandardControlsTakeTheThemeInBothAppearancesAndAfterASwitch)
{
    UiScale::setForTesting(1.0);
    ScopedDesktop desktop(/*reduceMotion=*/true);
    desktop.setDark(false);
    AppStyle::install();
    auto *style = qobject_cast<QProxyStyle *>(QApplication::style());
    // Has to stop the test on failure, as the next line dereferences the cast's result.
    ASSERT_TRUE(style) << "the kit's own style";
    EXPECT_EQ(style->baseStyle()->name().toLower(), QStringLiteral("fusion"));

    Gallery gallery;
    gallery.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gallery.window, quorvanta::test::kHungAfterMs));
    {
        // The trace lasts until the end of its block, so each failure is labelled with the pass it
        // belongs to.
        SCOPED_TRACE("light");
        expectGalleryIn(gallery, Mode::light);
    }
    saveShot(gallery.window, QStringLiteral("kit-control-gallery-light.png"));

    // The desktop switches while the gallery is on screen: the same controls take the dark colours.
    desktop.setDark(true);
    {
        SCOPED_TRACE("dark after a switch");
        expectGalleryIn(gallery, Mode::dark);
    }
    saveShot(gallery.window, QStringLiteral("kit-control-gallery-dark.png"));

    desktop.setDark(false);
    {
        SCOPED_TRACE("light again");
        expectGalleryIn(gallery, Mode::light);
    }
}

// Compares fonts at scale 1 and 2, first on controls that existed before the change, then on a
// setup screen built after it.
TEST(ControlGallery, ControlTextFollowsTheInterfaceScale)
{
    ScopedDesktop desktop(/*reduceMotion=*/true);
    UiScale::setForTesting(1.0);
    AppStyle::install();
    Gallery atOne;
    // Stored as a plain number while the scale is still 1.0, so it stays the reference after the
    // scale changes.
    const double base = Theme::body(13).pointSizeF();
    for (const Control &c : atOne.controls)
        EXPECT_DOUBLE_EQ(c.widget->font().pointSizeF(), base) << c.name.toStdString();
    // QFontInfo gives the family really used after font matching, not just the one asked for.
    EXPECT_EQ(QFontInfo(atOne.combo->font()).family(), QFontInfo(Theme::body(13)).family());

    // At 200 % the standard controls' text doubles with the rest of the interface, the setup screen's
    // pickers, field and buttons included.
    UiScale::setForTesting(2.0);
    // Changing the scale is followed by apply(), which must bring the new size to widgets that
    // already exist; the loop below checks exactly those.
    AppStyle::apply();
    for (const Control &c : atOne.controls)
        EXPECT_DOUBLE_EQ(c.widget->font().pointSizeF(), 2 * base) << c.name.toStdString() << " (already shown)";
    ShellHarness shell(/*setupDone=*/false, /*signedIn=*/true);
    // Set again once the harness exists, so the setup view is built at 2.0 whatever the harness
    // did to the scale.
    UiScale::setForTesting(2.0);
    SetupView setup(*shell.app, &shell.opener);
    for (const char *name : {"setupProvider", "setupModel", "setupKey", "setupLaunch"}) {
        auto *control = setup.findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_TRUE(control) << name;
        // QFontInfo reports the size of the matched font, which can differ slightly from the
        // request; with a base of 10 points, 19 is enough instead of 20.
        EXPECT_GE(QFontInfo(control->font()).pointSizeF(), 1.9 * base) << name;
    }
    // The scale and the application's style outlast this test, so both are put back for the tests
    // that run later in the same process.
    UiScale::setForTesting(1.0);
    AppStyle::apply();
    UiScale::resetForTesting();
    AppStyle::apply();
}

} // namespace quorvanta::testing
