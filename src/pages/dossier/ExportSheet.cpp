#include "pages/dossier/ExportSheet.h"

#include "app/kit/Appearance.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/Icons.h"
#include "app/kit/KeptPlace.h"
#include "app/kit/QuietSet.h"
#include "app/kit/SheetSize.h"
#include "app/kit/ThemedWidgets.h"
#include "pages/dossier/DossierDetailView.h"
#include "pages/dossier/DossierWidgets.h"
#include "pages/dossier/DossierWording.h"

#include <state/AppState.h>
#include <state/UiScale.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quorvanta {

using namespace Qt::StringLiterals;

ExportSheet::ExportSheet(DossierDetailView &page, QWidget *parent) : SheetDialog(parent), m_page(page)
{
    setObjectName(u"dossier.exportSheet"_s);
    setWindowTitle(u"Export "_s + page.subject());
    setWindowModality(Qt::WindowModal);
    setFixedWidth(SheetSize::zoomedWidth(this, 480));
    Themed::fillWindow(this, ThemeColor::canvas);
    auto *column = new QVBoxLayout(this);
    const int pad = UiScale::scaled(24);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(UiScale::scaled(16));
    column->addWidget(makeHeading(u"Export "_s + page.subject(), Theme::display(15, QFont::DemiBold), ThemeColor::ink, this));
    m_deliver = new QCheckBox(u"Deliver via Telegram"_s, this);
    m_deliver->setObjectName(u"dossier.deliverToggle"_s);
    m_deliver->setFont(Theme::ui(12, QFont::Medium));
    connect(m_deliver, &QCheckBox::toggled, this, [this](bool on) { m_page.setDeliverViaTelegram(on); });
    column->addWidget(m_deliver);
    m_hint = makeText(QString(), Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary, this);
    m_hint->setObjectName(u"dossier.deliverHint"_s);
    column->addWidget(m_hint);
    m_result = new QVBoxLayout;
    m_result->setSpacing(4);
    column->addLayout(m_result);
    auto *buttons = new QHBoxLayout;
    auto *close = makeButton(u"Close"_s, QString(), false, this);
    close->setObjectName(u"dossier.exportClose"_s);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, [this] { m_page.closeExportSheet(); });
    buttons->addWidget(close);
    buttons->addStretch(1);
    m_build = makeButton(u"Build PDF"_s, QString(), true, this);
    m_build->setObjectName(u"dossier.buildPdf"_s);
    connect(m_build, &QPushButton::clicked, this, [this] { m_page.buildPDF(); });
    buttons->addWidget(m_build);
    column->addLayout(buttons);
    // Escape closes the sheet the way Close does; a build in flight goes on.
    connect(this, &QDialog::rejected, this, [this] { m_page.closeExportSheet(); });
    refresh();
}

void ExportSheet::showEvent(QShowEvent *event)
{
    SheetDialog::showEvent(event);
    fitToContent();
    // The first control takes the focus, with its ring showing: the sheet is usually opened with the keyboard
    // still in hand, and its first control is where the keyboard goes on.
    m_markFocus = true;
    m_deliver->setFocus(Qt::TabFocusReason);
}

bool ExportSheet::event(QEvent *event)
{
    const bool handled = SheetDialog::event(event);
    if (event->type() == QEvent::WindowActivate && m_markFocus) {
        // Activation hands the focus over without the keyboard's mark: put it back, so the ring shows.
        m_markFocus = false;
        setAttribute(Qt::WA_KeyboardFocusChange);
        if (QWidget *focused = focusWidget())
            focused->update();
    }
    // A result shown or taken away changes what the sheet holds: it takes the height that needs. The request has
    // just laid the sheet out; laying it out again here would post the next request, on every turn of the loop.
    if (event->type() == QEvent::LayoutRequest && isVisible())
        fitToContent(false);
    return handled;
}

void ExportSheet::fitToContent(bool relayout)
{
    // Wrapped texts (the result's path, a failure) take the height they need at the sheet's width; a top-level
    // window's layout does not ask for that by itself.
    setFixedWidth(SheetSize::zoomedWidth(this, 480));
    QLayout *column = layout();
    if (relayout) {
        column->invalidate();
        column->activate();
    }
    const int wanted = column->hasHeightForWidth() ? column->totalHeightForWidth(width())
                                                   : column->totalSizeHint().height();
    setFixedHeight(SheetSize::cappedHeight(this, wanted));
}

void ExportSheet::refresh()
{
    const auto &state = m_page.pageState();
    {
        const QSignalBlocker block(m_deliver);
        m_deliver->setChecked(state.deliverViaTelegram);
    }
    m_hint->setText(state.deliverViaTelegram ? u"The gateway pushes the PDF to your Telegram chat."_s
                                             : u"The PDF is written to the data directory only — nothing leaves this computer."_s);
    const bool succeeded = state.exportResult && state.exportResult->ok.value_or(false);
    m_build->setText(succeeded ? u"Re-export"_s : u"Build PDF"_s);
    QuietSet::accessibleName(m_build, m_build->text());
    FocusPlace::setEnabled(m_build, !state.exportBusy && m_page.app().client().has_value());

    QString key = state.exportError.value_or(QString()) + QChar(0x1f) + QString::number(state.exportDeliverSent);
    if (state.exportResult) {
        const ResearchReportResponse &r = *state.exportResult;
        key += QStringList{QString::number(r.ok.value_or(false)), r.path.value_or(u"-"_s),
                           r.bytes ? QString::number(*r.bytes) : u"-"_s, r.pages ? QString::number(*r.pages) : u"-"_s,
                           exportFailureText(r),
                           r.delivery ? QString::number(r.delivery->delivered.value_or(false)) + r.delivery->channel.value_or(u"-"_s)
                                            + r.delivery->error.value_or(u"-"_s)
                                      : u"none"_s}
                   .join(QChar(0x1f));
    }
    if (key == m_shownKey) {
        if (isVisible())
            fitToContent(); // the hint may wrap to another number of lines
        return;
    }
    m_shownKey = key;
    {
        KeptPlace::Remaking remaking(m_result->parentWidget());
        remaking.empty(m_result);
        fillResult(state);
    }
    fitToContent();
}

void ExportSheet::fillResult(const DossierDetailView::PageState &state)
{

    if (state.exportError) {
        // A build that failed on the way says so here: the root banner lies behind this sheet.
        auto *error = makeText(*state.exportError, Theme::ui(12, QFont::Medium), ThemeColor::danger, this, true, true);
        error->setObjectName(u"dossier.exportError"_s);
        m_result->addWidget(error);
        return;
    }
    if (!state.exportResult)
        return;
    const ResearchReportResponse &reply = *state.exportResult;
    if (!reply.ok.value_or(false)) {
        auto *failure = makeText(exportFailureText(reply), Theme::ui(12, QFont::Medium), ThemeColor::danger, this, true, true);
        failure->setObjectName(u"dossier.exportFailure"_s);
        m_result->addWidget(failure);
        return;
    }
    auto *panel = new QWidget(this);
    panel->setObjectName(u"dossier.exportResult"_s);
    panel->setAutoFillBackground(true);
    Appearance::follow(
        panel,
        [panel] {
            panel->setStyleSheet(u"#dossier\\.exportResult { background: %1; border-radius: %2px; }"_s.arg(
                Theme::color(ThemeColor::sunken).name(), QString::number(UiScale::scaled(6))));
        },
        u"panel"_s);
    panel->setAttribute(Qt::WA_StyledBackground);
    auto *v = new QVBoxLayout(panel);
    const int pad = UiScale::scaled(12);
    v->setContentsMargins(pad, pad, pad, pad);
    v->setSpacing(4);
    if (reply.path) {
        auto *path = makeText(*reply.path, Theme::mono(10, QFont::Medium), ThemeColor::inkSecondary, panel, true, true);
        path->setObjectName(u"dossier.exportPath"_s);
        v->addWidget(path);
    }
    auto *facts = new QHBoxLayout;
    facts->setSpacing(UiScale::scaled(12));
    auto *name = makeText(exportFileName(reply.path), Theme::ui(11, QFont::DemiBold), ThemeColor::ink, panel, false);
    name->setObjectName(u"dossier.exportName"_s);
    facts->addWidget(name);
    if (reply.bytes) {
        auto *size = makeText(exportSizeText(*reply.bytes), Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary, panel, false);
        size->setObjectName(u"dossier.exportSize"_s);
        facts->addWidget(size);
    }
    if (reply.pages) {
        auto *pages = makeText(QString::number(*reply.pages) + u'p', Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary,
                               panel, false);
        pages->setObjectName(u"dossier.exportPages"_s);
        facts->addWidget(pages);
    }
    facts->addStretch(1);
    v->addLayout(facts);
    // The delivery line follows the reply and the flag the build was sent with, not the toggle as it is now.
    if (const std::optional<DeliveryLine> line = deliveryLine(reply, state.exportDeliverSent)) {
        auto *row = new QHBoxLayout;
        row->setSpacing(UiScale::scaled(4));
        const ThemeColor colour = line->delivered ? ThemeColor::ok : ThemeColor::warn;
        auto *icon = new QLabel(panel);
        icon->setPixmap(Icons::pixmap(line->delivered ? u"checkmark.circle.fill"_s : u"xmark.circle"_s, UiScale::scaled(12),
                                      Theme::color(colour), devicePixelRatioF()));
        row->addWidget(icon);
        auto *text = makeText(line->text, Theme::ui(11, QFont::Medium), colour, panel, true, true);
        text->setObjectName(u"dossier.exportDelivery"_s);
        row->addWidget(text, 1);
        v->addLayout(row);
    }
    m_result->addWidget(panel);
}

} // namespace quorvanta

#include "moc_ExportSheet.cpp"
