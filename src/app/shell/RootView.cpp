#include "app/shell/RootView.h"

#include "app/kit/FocusPlace.h"
#include "app/kit/AppStyle.h"
#include "app/kit/Appearance.h"
#include "app/kit/BesideOrUnder.h"
#include "app/kit/BrandLogo.h"
#include "app/kit/QuietSet.h"
#include "app/kit/SheetDialog.h"
#include "app/kit/SheetSize.h"
#include "app/kit/KeepClear.h"
#include "app/kit/Icons.h"
#include "app/kit/Motion.h"
#include "app/kit/PageShell.h"
#include "app/kit/SelectableList.h"
#include "app/kit/ThemedWidgets.h"
#include "app/kit/ToneDot.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/ShellWidgets.h"
#include "core/SettingsStore.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QApplication>
#include <QBackingStore>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>

namespace quorvanta {

using namespace Themed;

namespace {

constexpr auto kSelectionKey = "quorvanta.selection";
// How long the page pictures' memory is kept after a page switch for the next one.
constexpr int kKeepPicturesMs = 1000;

// Mixes two colours: t = 0 gives `from`, t = 1 gives `to`.
QColor blend(const QColor &from, const QColor &to, double t)
{
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(float(mix(from.redF(), to.redF())), float(mix(from.greenF(), to.greenF())),
                            float(mix(from.blueF(), to.blueF())), float(mix(from.alphaF(), to.alphaF())));
}

// `shape` (an icon drawn in one colour) in `ink`: the pixels the icon drawn in that colour has.
QPixmap tinted(const QPixmap &shape, const QColor &ink)
{
    QPixmap out(shape.size());
    out.setDevicePixelRatio(shape.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawPixmap(QPoint(0, 0), shape);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), shape.deviceIndependentSize()), ink);
    return out;
}

// One sidebar row of the page list: a click or the keyboard selects it, the pointer marks it hovered. A change of
// selection moves its colours over with the quick animation when motion is allowed; hover changes at once.
class SidebarRow final : public SelectableRow
{
public:
    SidebarRow(NavItem item, QWidget *parent)
        : SelectableRow(NavItems::rawValue(item), parent), item(item), m_move(new QVariantAnimation(this))
    {
        setObjectName(QStringLiteral("navRow.") + NavItems::rawValue(item));
        setAccessibleName(NavItems::title(item));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(UiScale::scaled(8), 6, UiScale::scaled(8), 6);
        row->setSpacing(8);
        icon = new QLabel(this);
        row->addWidget(icon);
        text = new QLabel(NavItems::title(item), this);
        text->setFont(Theme::body(14));
        row->addWidget(text, 1);
        connect(m_move, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_selectedness = value.toDouble();
            restyle();
        });
        // The colours are mixed here, not read while painting: mix them again for the new appearance.
        Appearance::follow(this, [this] { restyle(); });
    }

    void setLook(bool selected, bool hovered, bool animate)
    {
        const bool changed = selected != m_selected;
        m_selected = selected;
        m_hovered = hovered;
        const double target = selected ? 1.0 : 0.0;
        if (changed && animate && m_initialised) {
            m_move->stop();
            {
                const QSignalBlocker quiet(m_move); // setting the values reports a value of its own
                m_move->setStartValue(m_selectedness);
                m_move->setEndValue(target);
                Motion::configure(*m_move, Theme::quick(), true);
            }
            m_move->start();
        } else if (m_move->state() != QAbstractAnimation::Running) {
            m_selectedness = target;
        }
        m_initialised = true;
        restyle();
    }
    bool selected() const { return m_selected; }
    bool isMoving() const { return m_move->state() == QAbstractAnimation::Running; }

    NavItem item;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor rest = Theme::color(ThemeColor::raised);
        rest.setAlphaF(m_hovered ? rest.alphaF() * 0.6f : 0.0f);
        const QColor fillColor = blend(rest, Theme::color(ThemeColor::selection), m_selectedness);
        if (fillColor.alpha() == 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fillColor);
        const qreal r = UiScale::scaled(6);
        p.drawRoundedRect(QRectF(rect()), r, r);
    }
    void stateChanged(bool animate) override { setLook(isSelected(), isHovered(), animate); }

private:
    void restyle()
    {
        const QColor ink = blend(Theme::color(ThemeColor::inkSecondary), Theme::color(ThemeColor::accent), m_selectedness);
        QPalette p = text->palette();
        p.setColor(QPalette::WindowText, ink);
        text->setPalette(p);
        const int size = int(std::lround(Theme::layoutPoints(Theme::body(14)) * 1.3));
        // At rest the icon in its colour; on the way between the two, its shape tinted with the colour of the
        // moment (the icon drawn afresh for every colour a move passes through would fill the icon cache).
        const QString name = NavItems::icon(item);
        const bool atRest = m_selectedness == 0.0 || m_selectedness == 1.0;
        icon->setPixmap(atRest ? Icons::pixmap(name, size, ink, devicePixelRatioF())
                               : tinted(Icons::pixmap(name, size, Qt::black, devicePixelRatioF()), ink));
        update();
    }

    QLabel *icon;
    QLabel *text;
    QVariantAnimation *m_move;
    double m_selectedness = 0.0;
    bool m_selected = false;
    bool m_hovered = false;
    bool m_initialised = false;
};

// Whether anything but the page itself is drawn over its place now: a sibling stacked above it, or above one of
// its ancestors (a banner, a palette on its way out, an earlier fade).
bool coveredOnScreen(const QWidget *page)
{
    const QWidget *window = page->window();
    const QRect place(page->mapTo(window, QPoint(0, 0)), page->size());
    for (const QWidget *w = page; w && w != window; w = w->parentWidget()) {
        bool above = false;
        for (const QObject *child : w->parentWidget()->children()) {
            if (child == w) {
                above = true;
                continue;
            }
            const auto *sibling = qobject_cast<const QWidget *>(child);
            if (above && sibling && !sibling->isWindow() && sibling->isVisible()
                && QRect(sibling->mapTo(window, QPoint(0, 0)), sibling->size()).intersects(place))
                return true;
        }
    }
    return false;
}

// The place of `widget` in the pixels of `frame`, the window's last frame, or an empty rectangle when the frame
// does not hold all of it.
QRect pixelsOf(const QWidget *widget, const QImage &frame)
{
    const qreal ratio = frame.devicePixelRatio();
    const QRect place(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    const QRect pixels(QPoint(qRound(place.x() * ratio), qRound(place.y() * ratio)),
                       QSize(qRound(place.width() * ratio), qRound(place.height() * ratio)));
    return !frame.isNull() && !pixels.isEmpty() && frame.rect().contains(pixels) ? pixels : QRect();
}

// An empty picture for a page's pixels, in a mapping of its own that goes back to the system with the picture.
// The pictures are megabytes each and let go a second after a switch: from the C library's allocator, the first
// pair given back would have it serve every later block up to their size from the heap, this pair included,
// and each pair let go would leave a hole under whatever the new page made meanwhile, kept by the process.
// Measured after visiting every page at 5,000 holdings: the main heap held 35.4 MB with 11.0 MB of it free with
// the pictures on the heap, 24.6 MB with 2.7 MB free with them here. The mapping's pages are put in place as it
// is made, in one call (about 1 ms for 3.6 MB): touched one by one, each page costs a fault of its own, 30-70 ms
// for a picture on a virtual machine. What these mappings and the kept reply buffer (ReplyDecoder) hold together,
// against the allocator left alone and against a fixed mapping threshold, is in CONTRIBUTING.md.
QImage pagePicture(QSize size, QImage::Format format)
{
    const qsizetype bytesPerLine = (qsizetype(size.width()) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4;
    const size_t bytes = size_t(bytesPerLine) * size_t(std::max(size.height(), 0));
    if (size.isEmpty() || bytes == 0)
        return {};
    void *memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (memory == MAP_FAILED)
        return {};
    auto *mapping = new std::pair<void *, size_t>(memory, bytes);
    return QImage(static_cast<uchar *>(memory), size.width(), size.height(), bytesPerLine, format,
                  [](void *info) {
                      auto *held = static_cast<std::pair<void *, size_t> *>(info);
                      munmap(held->first, held->second);
                      delete held;
                  },
                  mapping);
}

// Copies `pixels` of `frame` into `into`, in the memory `into` already has when its size and format fit.
void copyPixels(const QImage &frame, const QRect &pixels, QImage &into)
{
    const bool fresh = into.size() != pixels.size() || into.format() != frame.format();
    if (fresh)
        into = pagePicture(pixels.size(), frame.format());
    if (into.isNull())
        return;
    into.setDevicePixelRatio(frame.devicePixelRatio());
    const qsizetype offset = qsizetype(pixels.x()) * frame.depth() / 8;
    const qsizetype bytes = qsizetype(pixels.width()) * frame.depth() / 8;
    uchar *to = into.bits();
    const qsizetype stride = into.bytesPerLine();
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(to + y * stride, frame.constScanLine(pixels.y() + y) + offset, size_t(bytes));
}

// The window's last frame when the window keeps its frames in memory.
const QImage *lastFrame(const QWidget *widget)
{
    QBackingStore *store = widget->window()->backingStore();
    QPaintDevice *device = store ? store->paintDevice() : nullptr;
    return device && device->devType() == QInternal::Image ? static_cast<const QImage *>(device) : nullptr;
}

// The picture of the page as it is on screen, into `into`. The window's last frame holds it already when nothing
// covers the page: copying that costs nothing next to painting the page again.
void pictureOf(QWidget *page, QImage &into)
{
    if (const QImage *frame = lastFrame(page); frame && !coveredOnScreen(page)) {
        if (const QRect pixels = pixelsOf(page, *frame); !pixels.isEmpty()) {
            copyPixels(*frame, pixels, into);
            return;
        }
    }
    into = page->grab().toImage();
}

} // namespace

// A picture of the page that was just left, fading out over the new one. The first frame draws the new page as
// usual and keeps what it drew; every later frame shows that picture under the fading one instead of painting
// the page's widgets again (the page's own changes meanwhile are drawn once the fade has gone). The pictures'
// memory is the root's, handed back when the fade ends, for the next switch.
class PageFade final : public QWidget
{
public:
    PageFade(QImage left, QImage spare, QWidget *parent)
        : QWidget(parent), m_left(std::move(left)), m_shown(std::move(spare)), m_fade(new QVariantAnimation(this))
    {
        setObjectName(QStringLiteral("pageTransition"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_fade->setStartValue(1.0);
        m_fade->setEndValue(0.0);
        Motion::configure(*m_fade, Theme::quick(), true);
        connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_opacity = value.toDouble();
            update();
        });
    }
    void start(std::function<void()> finished)
    {
        connect(m_fade, &QVariantAnimation::finished, this, std::move(finished));
        m_fade->start();
    }
    // The two pictures' memory, taken back; the fade draws nothing more.
    std::pair<QImage, QImage> takePictures()
    {
        m_holding = false;
        return {std::exchange(m_left, {}), std::exchange(m_shown, {})};
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        if (m_holding)
            p.drawImage(rect(), m_shown);
        else
            keepNewPage(p, *event);
        p.setOpacity(m_opacity);
        p.drawImage(rect(), m_left);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The page is laid out anew: it paints itself again until a frame shows all of it once more.
        holdNewPage(false);
    }

private:
    // Keeps the new page as the frame under this one holds it now, when this paint covers all of it and goes to
    // the window's frame (not to a grab of the window).
    void keepNewPage(QPainter &p, const QPaintEvent &event)
    {
        if (m_left.isNull() || !(QRegion(rect()) - event.region()).isEmpty())
            return;
        const QImage *frame = lastFrame(this);
        if (!frame || !p.paintEngine() || p.paintEngine()->paintDevice() != frame)
            return;
        if (const QRect pixels = pixelsOf(this, *frame); !pixels.isEmpty()) {
            copyPixels(*frame, pixels, m_shown);
            holdNewPage(true);
        }
    }
    void holdNewPage(bool hold)
    {
        m_holding = hold;
        // Opaque, nothing under it is painted for its frames.
        setAttribute(Qt::WA_OpaquePaintEvent, hold);
    }

    QImage m_left;
    QImage m_shown;
    QVariantAnimation *m_fade;
    double m_opacity = 1.0;
    bool m_holding = false;
};

namespace {

// The dimmed layer under the palette, with the palette's drop shadow; a click on it closes the palette. It fades
// in and out by its own painting and the palette's card (no graphics effect around the palette's own).
class Backdrop final : public QWidget
{
public:
    explicit Backdrop(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("paletteBackdrop")); }
    std::function<void()> onClick;

    void setOpacity(double opacity)
    {
        m_opacity = opacity;
        if (auto *palette = findChild<CommandPalette *>(QString(), Qt::FindDirectChildrenOnly))
            palette->setOpacity(opacity);
        update();
    }
    double opacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, int(0.45 * 255 * m_opacity)));
        if (auto *palette = findChild<CommandPalette *>(QString(), Qt::FindDirectChildrenOnly); palette && palette->isVisible()) {
            if (m_shadow.isNull() || m_shadow.devicePixelRatio() != devicePixelRatioF())
                m_shadow = CommandPalette::shadowImage(devicePixelRatioF());
            p.setOpacity(m_opacity);
            p.drawImage(palette->pos() + CommandPalette::shadowOffset(), m_shadow);
        }
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && onClick)
            onClick();
    }

private:
    double m_opacity = 1.0;
    QImage m_shadow;
};

QWidget *defaultPage(NavItem item, QWidget *parent)
{
    auto *page = new PageShell(NavItems::title(item), std::nullopt, std::nullopt, PageShell::defaultCap(), parent);
    page->setObjectName(QStringLiteral("page.") + NavItems::rawValue(item));
    page->setContent(new QWidget(page));
    return page;
}

} // namespace

QString RootView::connectionLabel(int conn)
{
    switch (AppState::Conn(conn)) {
    case AppState::Conn::disconnected: return QStringLiteral("offline");
    case AppState::Conn::connecting: return QStringLiteral("starting\u2026");
    case AppState::Conn::connected: return QStringLiteral("connected");
    case AppState::Conn::exhausted: return QStringLiteral("restart needed");
    }
    return {};
}

RootView::RootView(AppState &app, SettingsStore &defaults, PageFactory pages, Extras extras, QWidget *parent)
    : QWidget(parent), m_app(app), m_defaults(defaults),
      m_pages(pages ? std::move(pages) : PageFactory(defaultPage)),
      m_extras(std::move(extras)), m_shown(app.shell().selection)
{
    setObjectName(QStringLiteral("rootView"));
    fillWindow(this, ThemeColor::canvas);
    auto *split = new QHBoxLayout(this);
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(0);
    split->addWidget(buildSidebar());
    auto *divider = new QWidget(this);
    divider->setFixedWidth(1);
    fillWindow(divider, ThemeColor::hairline);
    split->addWidget(divider);

    // The page fills the column; the banner lies over its top edge.
    m_pageColumn = new QWidget(this);
    m_pageColumn->setObjectName(QStringLiteral("pageColumn"));
    fillWindow(m_pageColumn, ThemeColor::canvas);
    m_pageColumn->installEventFilter(this);
    m_column = new QVBoxLayout(m_pageColumn);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_banner = new QWidget(m_pageColumn);
    m_banner->setObjectName(QStringLiteral("errorBanner"));
    Themed::setStyleSheet(m_banner, [] {
        // The alert at 0.12 over the page background, made opaque: the banner lies over the page's header, whose
        // title would otherwise show through its text.
        const QColor bannerFill = blend(Theme::color(ThemeColor::canvas), Theme::color(ThemeColor::alert), 0.12);
        QColor bannerRule = Theme::color(ThemeColor::alert);
        bannerRule.setAlphaF(0.45f);
        return QStringLiteral("#errorBanner { background: %1; border-bottom: 1px solid %2; }")
            .arg(css(bannerFill), css(bannerRule));
    });
    m_banner->setAttribute(Qt::WA_StyledBackground);
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(UiScale::scaled(16), UiScale::scaled(8), UiScale::scaled(16), UiScale::scaled(8));
    bannerRow->setSpacing(10);
    auto *warn = new QLabel(m_banner);
    setSymbol(warn, QStringLiteral("exclamationmark.triangle.fill"), UiScale::scaled(14), ThemeColor::alert);
    bannerRow->addWidget(warn, 0, Qt::AlignTop);
    m_bannerText = label(QString(), Theme::ui(11), ThemeColor::ink, m_banner, true);
    m_bannerText->setObjectName(QStringLiteral("errorBannerText"));
    m_bannerText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bannerRow->addWidget(m_bannerText, 1);
    auto *dismiss = new QPushButton(QStringLiteral("Dismiss"), m_banner);
    dismiss->setObjectName(QStringLiteral("errorBannerDismiss"));
    dismiss->setFlat(true);
    dismiss->setFont(Theme::ui(11, QFont::DemiBold));
    dismiss->setCursor(Qt::PointingHandCursor);
    Themed::setStyleSheet(dismiss, [] {
        return AppStyle::focusRingSheet()
               + QStringLiteral(" QPushButton { color: %1;%2 }").arg(css(ThemeColor::accent), AppStyle::buttonPadding(0, 4));
    });
    connect(dismiss, &QPushButton::clicked, this, [this] { m_app.setLastError(std::nullopt); });
    bannerRow->addWidget(dismiss, 0, Qt::AlignTop);
    m_bannerPresence = new Presence(m_banner, Presence::Edge::top, Theme::quick());

    // Under the page, on every page, while the settings cannot be saved: a change made on any of them is lost at
    // the next launch.
    m_settingsNotice = new QWidget(m_pageColumn);
    m_settingsNotice->setObjectName(QStringLiteral("settingsNotSaved"));
    Themed::setStyleSheet(m_settingsNotice, [] {
        const QColor fill = blend(Theme::color(ThemeColor::canvas), Theme::color(ThemeColor::warn), 0.12);
        return QStringLiteral("#settingsNotSaved { background: %1; border-top: 1px solid %2; }")
            .arg(css(fill), css(ThemeColor::hairline));
    });
    m_settingsNotice->setAttribute(Qt::WA_StyledBackground);
    auto *noticeRow = new QHBoxLayout(m_settingsNotice);
    noticeRow->setContentsMargins(UiScale::scaled(16), UiScale::scaled(8), UiScale::scaled(16), UiScale::scaled(8));
    const shell::SymbolText notice =
        shell::symbolText(QStringLiteral("exclamationmark.triangle.fill"), Theme::ui(11), ThemeColor::ink, m_settingsNotice);
    Themed::setSymbol(notice.symbol, QStringLiteral("exclamationmark.triangle.fill"),
                      int(std::lround(Theme::layoutPoints(Theme::ui(11)) * 1.3)), ThemeColor::warn);
    m_settingsNoticeText = notice.text;
    m_settingsNoticeText->setObjectName(QStringLiteral("settingsNotSavedText"));
    m_settingsNoticeText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    noticeRow->addWidget(notice.row);
    m_column->addWidget(m_settingsNotice);
    split->addWidget(m_pageColumn, 1);

    m_dropPictures = new QTimer(this);
    m_dropPictures->setSingleShot(true);
    m_dropPictures->setInterval(kKeepPicturesMs);
    connect(m_dropPictures, &QTimer::timeout, this, [this] {
        m_leftPicture = QImage();
        m_shownPicture = QImage();
    });

    showPage();
    syncRows(false);
    syncBanner();
    syncSettingsNotice();
    syncConnection();
    syncPalette();
    syncVoicePanel();
    // The sheet needs the window on screen; the flag may already be up when the root is (re)built.
    QTimer::singleShot(0, this, &RootView::syncOnboarding);

    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) {
        switch (field) {
        case AppState::Field::selection: selectionChanged(); break;
        case AppState::Field::lastError: syncBanner(); break;
        case AppState::Field::settingsWriteFailure: syncSettingsNotice(); break;
        case AppState::Field::connection: syncConnection(); break;
        case AppState::Field::showPalette: syncPalette(); break;
        case AppState::Field::voiceOpen: syncVoicePanel(); break;
        case AppState::Field::showProfileOnboarding: syncOnboarding(); break;
        default: break;
        }
    });
}

bool RootView::isAnimating() const
{
    if (m_pageFade || m_bannerPresence->isMoving() || (m_backdropPresence && m_backdropPresence->isMoving()))
        return true;
    const QStringList ids = m_navList->ids();
    return std::any_of(ids.begin(), ids.end(),
                       [this](const QString &id) { return m_navList->rowAs<SidebarRow>(id)->isMoving(); });
}

QWidget *RootView::firstControl() const
{
    return m_navList;
}

QWidget *RootView::buildSidebar()
{
    auto *sidebar = new QWidget(this);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setMinimumWidth(210);
    sidebar->setMaximumWidth(std::max(210, UiScale::scaled(230)));
    fillWindow(sidebar, ThemeColor::base);
    auto *col = new QVBoxLayout(sidebar);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 12);
    header->setSpacing(10);
    auto *logo = new QLabel(sidebar);
    logo->setObjectName(QStringLiteral("sidebarLogo"));
    logo->setFixedSize(26, 26);
    logo->setPixmap(BrandLogo::rounded(26, 6, logo->devicePixelRatioF()));
    header->addWidget(logo);
    header->addWidget(label(QStringLiteral("Quorvanta"), Theme::display(15, QFont::Bold), ThemeColor::ink, sidebar));
    header->addStretch(1);
    col->addLayout(header);

    auto *scroll = new QScrollArea(sidebar);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus); // the list inside is the Tab stop
    scroll->setWidgetResizable(true);
    // The page rows: one Tab stop whose Up and Down move the selection, as a click does.
    m_navList = new SelectableList([](const QString &id, QWidget *parent) -> SelectableRow * {
        return new SidebarRow(NavItems::fromRaw(id).value_or(NavItem::chat), parent);
    });
    m_navList->setObjectName(QStringLiteral("navList"));
    m_navList->setAccessibleName(QStringLiteral("Pages"));
    fillWindow(m_navList, ThemeColor::base);
    m_navList->setMargins(QMargins(UiScale::scaled(8), UiScale::scaled(8), UiScale::scaled(8), 0));
    m_navList->setRowSpacing(2);
    QStringList ids;
    for (NavItem item : NavItems::all())
        ids << NavItems::rawValue(item);
    m_navList->setIds(ids);
    const auto choose = [this](const QString &id) {
        if (const auto item = NavItems::fromRaw(id))
            m_app.setSelection(*item);
    };
    connect(m_navList, &SelectableList::activated, this, choose);
    connect(m_navList, &SelectableList::selectionMoved, this, choose);
    connect(m_navList, &SelectableList::hoverChanged, this, [this](const std::optional<QString> &id) {
        m_hovered = id ? NavItems::fromRaw(*id) : std::nullopt;
    });
    QWidget *rowsHost = m_navList;
    scroll->setWidget(rowsHost);
    col->addWidget(scroll, 1);

    auto *rule = new QWidget(sidebar);
    rule->setFixedHeight(1);
    fillWindow(rule, ThemeColor::hairline);
    col->addWidget(rule);

    // The connection state, then the voice button and the version: on one line where the sidebar has room for
    // them, else (the narrow sidebar of a small window at a large zoom) the second pair under the state, which is
    // never cut.
    auto *footerHolder = new QWidget(sidebar);
    auto *footerMargins = new QVBoxLayout(footerHolder);
    footerMargins->setContentsMargins(12, 12, 12, 12);
    auto *footer = new BesideOrUnder(6, footerHolder);
    footer->setObjectName(QStringLiteral("sidebarFooter"));
    footerMargins->addWidget(footer);
    auto *state = new QHBoxLayout;
    state->setSpacing(6);
    m_dot = new ToneDot(7, ThemeColor::inkMuted, sidebar);
    m_dot->setObjectName(QStringLiteral("connectionDot"));
    state->addWidget(m_dot);
    m_connection = label(QString(), Theme::ui(11), ThemeColor::inkSecondary, sidebar);
    m_connection->setObjectName(QStringLiteral("connectionLabel"));
    state->addWidget(m_connection);
    footer->addPart(state);
    footer->addStretch();
    auto *about = new QHBoxLayout;
    about->setSpacing(6);
    if (m_extras.voiceButton) {
        if (QWidget *voice = m_extras.voiceButton(sidebar))
            about->addWidget(voice);
    }
    auto *version = label(QStringLiteral("v") + appVersion(), Theme::ui(11), ThemeColor::inkMuted, sidebar);
    version->setObjectName(QStringLiteral("versionLabel"));
    about->addWidget(version);
    footer->addPart(about);
    col->addWidget(footerHolder);
    return sidebar;
}

void RootView::showPage()
{
    // A page is built on its first visit and kept: a later visit shows it again (its show event runs what the
    // page does each time it appears) instead of building it, its models and its caches anew.
    QWidget *old = m_page;
    m_shown = m_app.shell().selection;
    QPointer<QWidget> &kept = m_built[m_shown];
    const bool fresh = !kept;
    if (fresh)
        kept = m_pages(m_shown, m_pageColumn);
    m_page = kept;
    if (old && old != m_page) {
        if (Motion::motionOK() && old->isVisible())
            fadeOutPage(old);
        old->hide();
    }
    if (fresh)
        m_column->insertWidget(m_column->indexOf(m_settingsNotice), m_page, 1); // the notice stays under the page
    m_page->show();
    if (m_pageFade)
        m_pageFade->raise();
    m_banner->raise();
    placeVoicePanel();
}

void RootView::fadeOutPage(QWidget *old)
{
    // A switch during a switch starts from what is on screen now: the new picture replaces the old one.
    endPageFade(/*fromItsEnd=*/false);
    m_dropPictures->stop();
    pictureOf(old, m_leftPicture);
    auto *fade = new PageFade(std::exchange(m_leftPicture, {}), std::exchange(m_shownPicture, {}), m_pageColumn);
    fade->setGeometry(old->geometry());
    fade->show();
    fade->start([this, fade] {
        if (fade == m_pageFade)
            endPageFade(/*fromItsEnd=*/true);
    });
    m_pageFade = fade;
}

void RootView::endPageFade(bool fromItsEnd)
{
    PageFade *fade = m_pageFade;
    if (!fade)
        return;
    m_pageFade = nullptr;
    std::tie(m_leftPicture, m_shownPicture) = fade->takePictures();
    // Hidden now, so that the page under it is drawn as it stands. At its end its animation is still reporting
    // that end: deleted on the next turn of the loop then.
    if (fromItsEnd) {
        fade->hide();
        fade->deleteLater();
    } else {
        delete fade;
    }
    // Kept for a switch soon after; not held while the pages rest.
    m_dropPictures->start();
}

void RootView::selectionChanged()
{
    const NavItem selection = m_app.shell().selection;
    if (selection == m_shown)
        return;
    m_defaults.setValue(QLatin1StringView(kSelectionKey), NavItems::rawValue(selection)); // written off the UI thread
    if (selection != NavItem::research) {
        if (m_app.research().researchOpenSubject)
            m_app.setResearchOpenSubject(std::nullopt);
        if (m_app.ipo().ipoOpenOfferingID)
            m_app.setIpoOpenOfferingID(std::nullopt);
    }
    showPage();
    syncRows(Motion::motionOK());
}

void RootView::syncRows(bool animate)
{
    m_navList->setSelectedId(NavItems::rawValue(m_app.shell().selection), animate);
}

void RootView::syncBanner()
{
    const auto &error = m_app.conn().lastError;
    const bool show = error.has_value() && !error->isEmpty();
    // A leaving banner keeps its last text while it moves away.
    if (show) {
        m_bannerText->setText(*error);
        QuietSet::accessibleName(m_banner, QStringLiteral("Error: ") + *error);
        placeBanner();
    }
    m_bannerPresence->setPresent(show, Motion::motionOK());
}

void RootView::syncSettingsNotice()
{
    const auto &failure = m_app.shell().settingsWriteFailure;
    if (failure) {
        const QString text = failure->message();
        m_settingsNoticeText->setText(text);
        QuietSet::accessibleName(m_settingsNotice, QStringLiteral("Warning: ") + text);
    }
    FocusPlace::setVisible(m_settingsNotice, failure.has_value());
}

void RootView::placeBanner()
{
    const int width = m_pageColumn->width();
    const int height = m_banner->hasHeightForWidth() ? m_banner->heightForWidth(width) : m_banner->sizeHint().height();
    m_bannerPresence->setRestingGeometry(QRect(0, 0, width, std::max(height, m_banner->minimumSizeHint().height())));
    m_banner->raise();
}

void RootView::syncConnection()
{
    const AppState::Conn conn = m_app.conn().connection;
    ThemeColor color = ThemeColor::inkMuted;
    switch (conn) {
    case AppState::Conn::disconnected: color = ThemeColor::inkMuted; break;
    case AppState::Conn::connecting: color = ThemeColor::warn; break;
    case AppState::Conn::connected: color = ThemeColor::ok; break;
    case AppState::Conn::exhausted: color = ThemeColor::danger; break;
    }
    m_dot->setColor(color);
    m_connection->setText(connectionLabel(int(conn)));
}

void RootView::syncPalette()
{
    const bool show = m_app.shell().showPalette;
    if (!show) {
        if (!m_backdrop)
            return;
        // The leaving layer fades out and is deleted later: the palette may be running the command that closed it.
        QWidget *leaving = m_backdrop;
        Presence *presence = m_backdropPresence;
        m_backdrop = nullptr;
        m_palette = nullptr;
        leaving->setObjectName(QString());
        leaving->setAttribute(Qt::WA_TransparentForMouseEvents);
        const bool hadFocus = QApplication::focusWidget() && leaving->isAncestorOf(QApplication::focusWidget());
        if (hadFocus)
            QApplication::focusWidget()->clearFocus();
        connect(presence, &Presence::left, leaving, &QObject::deleteLater);
        presence->setPresent(false, Motion::motionOK());
        // The keyboard goes back where it was, or into the page a command switched to; a sheet the command opened
        // keeps the focus it took.
        if (hadFocus)
            QTimer::singleShot(0, this, [this] { restoreFocusAfterPalette(); });
        return;
    }
    if (m_backdrop)
        return;
    m_focusBeforePalette = QApplication::focusWidget();
    m_pageBeforePalette = m_shown;
    // Each opening builds the palette anew: an empty query and the first command highlighted.
    auto *backdrop = new Backdrop(this);
    backdrop->onClick = [this] { m_app.setShowPalette(false); };
    m_backdrop = backdrop;
    m_backdropPresence = new Presence(backdrop, Presence::Edge::none, Theme::quick());
    m_backdropPresence->setFade([backdrop](double opacity) { backdrop->setOpacity(opacity); });
    m_backdropPresence->setRestingGeometry(rect());
    m_palette = new CommandPalette(m_app, backdrop);
    m_palette->move((width() - m_palette->width()) / 2, (height() - m_palette->height()) / 2);
    m_palette->show();
    m_backdropPresence->setPresent(true, Motion::motionOK());
    if (m_voicePanel)
        m_voicePanel->raise();
}

void RootView::restoreFocusAfterPalette()
{
    if (m_backdrop || !m_page || !isVisible())
        return;
    if (QWidget *focus = QApplication::focusWidget(); focus && focus->window() != window())
        return; // a sheet or window the command opened has it
    if (QApplication::focusWidget() && QApplication::focusWidget() != this)
        return;
    QWidget *before = m_focusBeforePalette;
    if (m_shown == m_pageBeforePalette && before && before->isVisible() && before->isEnabled()) {
        before->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The page's first control in Tab order.
    for (QWidget *w = m_page->nextInFocusChain(); w && w != m_page; w = w->nextInFocusChain()) {
        if (!m_page->isAncestorOf(w))
            break;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && !w->focusProxy()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    m_page->setFocus(Qt::OtherFocusReason);
}

void RootView::syncVoicePanel()
{
    // Nothing animates the panel here: it moves only when the change that opened it was made inside an animation.
    if (!m_app.shell().voiceOpen) {
        if (m_voicePanel) {
            m_voicePanel->hide();
            m_voicePanel->deleteLater();
            m_voicePanel = nullptr;
        }
        return;
    }
    if (m_voicePanel || !m_extras.voicePanel)
        return;
    QWidget *panel = m_extras.voicePanel(this);
    if (!panel)
        return; // open, but no session controller: no panel and no empty frame
    m_voicePanel = panel;
    placeVoicePanel();
    panel->show();
    panel->raise();
    // The keyboard goes into the panel; once it closes, back to where it was.
    const QPointer<QWidget> before = QApplication::focusWidget();
    connect(panel, &QObject::destroyed, this, [before] {
        if (before && before->isVisible() && before->isEnabled())
            before->setFocus(Qt::OtherFocusReason);
    });
    panel->setFocus(Qt::OtherFocusReason);
}

void RootView::placeVoicePanel()
{
    if (!m_voicePanel)
        return;
    // Placed by the size the panel will really have: a fixed panel keeps its size whatever its layout hints, so
    // its minimum and maximum bound the hint before the room does.
    const QSize room = (size() - QSize(2 * voicePanelMargin, 2 * voicePanelMargin)).expandedTo(QSize(0, 0));
    const QSize wanted = m_voicePanel->sizeHint()
                             .expandedTo(m_voicePanel->minimumSizeHint())
                             .boundedTo(m_voicePanel->maximumSize())
                             .boundedTo(room)
                             .expandedTo(m_voicePanel->minimumSize());
    // Bottom right, never past the top or left edge.
    const int x = std::max(0, width() - voicePanelMargin - wanted.width());
    int bottom = height() - voicePanelMargin;
    // Lifted above the controls the page keeps clear (the chat's composer) where it would cover them, and no
    // taller than the room left above them (never below its smallest size).
    const QRect cornered(x, bottom - wanted.height(), wanted.width(), wanted.height());
    for (QWidget *w : KeepClear::shownIn(m_page)) {
        w->installEventFilter(this); // it moves or grows: the panel follows
        const QRect area(w->mapTo(this, QPoint(0, 0)), w->size());
        if (area.intersects(cornered))
            bottom = std::min(bottom, area.top() - voicePanelMargin);
    }
    const int tall = std::max(std::min(wanted.height(), bottom - voicePanelMargin), m_voicePanel->minimumSize().height());
    m_voicePanel->setGeometry(x, std::max(0, bottom - tall), wanted.width(), tall);
}

void RootView::syncOnboarding()
{
    if (!m_app.shell().showProfileOnboarding) {
        if (m_onboarding) {
            QDialog *sheet = m_onboarding;
            m_onboarding = nullptr;
            sheet->disconnect(this);
            sheet->hide();
            sheet->deleteLater();
        }
        return;
    }
    if (m_onboarding || !m_extras.profileOnboarding)
        return;
    auto *sheet = new QDialog(this, Qt::Sheet);
    sheet->setObjectName(QStringLiteral("profileOnboardingSheet"));
    sheet->setWindowModality(Qt::WindowModal);
    // As the research profile's own sheet: its size at 100 %, growing with the zoom up to the window and the
    // screen, so the questions keep their room at a large zoom.
    sheet->setMinimumSize(SheetSize::zoomedOver(sheet, window(), onboardingMinimumSize));
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    if (QWidget *content = m_extras.profileOnboarding(sheet))
        layout->addWidget(content);
    // However the sheet closes (its own done action, Escape, the window's close button), the flag goes down.
    connect(sheet, &QDialog::finished, this, [this] {
        if (m_onboarding) {
            QDialog *closed = m_onboarding;
            m_onboarding = nullptr;
            closed->deleteLater();
        }
        m_app.setShowProfileOnboarding(false);
    });
    m_onboarding = sheet;
    openSheet(sheet, nullptr);
}

bool RootView::eventFilter(QObject *watched, QEvent *event)
{
    if (m_voicePanel && watched != m_voicePanel && watched->property(KeepClear::kProperty).toBool()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: placeVoicePanel(); break;
        default: break;
        }
    }
    if (watched == m_pageColumn && event->type() == QEvent::Resize) {
        placeBanner();
        if (m_pageFade && m_page)
            m_pageFade->setGeometry(m_page->geometry());
    }
    return QWidget::eventFilter(watched, event);
}

void RootView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_backdrop) {
        m_backdropPresence->setRestingGeometry(rect());
        if (m_palette)
            m_palette->move((width() - m_palette->width()) / 2, (height() - m_palette->height()) / 2);
    }
    placeVoicePanel();
}

} // namespace quorvanta

#include "moc_RootView.cpp"
