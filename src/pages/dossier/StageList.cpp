/*
 * Builds the list of stages on a dossier page and keeps its rows in step with the page's state. A
 * row decides nothing itself: a click on its expander or redo button goes to the page, and the
 * result shows when StageList::refresh() next reads the page and hands each row an Input.
 * StageRow::update() compares that Input with what it already shows, so repeated refreshes leave
 * the findings view, and any focus in it, alone. The helpers at the top tell a screen reader
 * whether a row is open, from a property that has to change together with the row.
 */
#include "pages/dossier/StageList.h"

#include "app/kit/AppStyle.h"
#include "app/kit/Appearance.h"
#include "app/kit/CardStyle.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/Icons.h"
#include "app/kit/KeptPlace.h"
#include "app/kit/QuietSet.h"
#include "pages/dossier/DossierDetailView.h"
#include "app/kit/Spinner.h"
#include "pages/dossier/DossierWidgets.h"
#include "pages/dossier/DossierWording.h"
#include "pages/dossier/FindingsView.h"

#include <state/AppState.h>
#include <state/UiScale.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvanta {

using namespace Qt::StringLiterals;

namespace {

// The property does two jobs: that it exists marks a tool button as a stage expander for the
// factory, and its value is the open state told to the reader.
constexpr char kDisclosureProperty[] = "quorvantaStageExpanded";

// A stage's expander as a screen reader meets it: a button that is expandable and says whether it is expanded
// or collapsed as its state, pressed to switch.
class StageToggleAccessible final : public QAccessibleWidget
{
public:
    explicit StageToggleAccessible(QToolButton *button) : QAccessibleWidget(button, QAccessible::Button) {}

    // The state is read from the button's property at the moment of asking, so the property must
    // hold the new value before a change is announced.
    QAccessible::State state() const override
    {
        QAccessible::State st = QAccessibleWidget::state();
        const bool open = widget()->property(kDisclosureProperty).toBool();
        st.expandable = true;
        st.expanded = open;
        st.collapsed = !open;
        return st;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && !widget()->accessibleName().isEmpty())
            return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    // A press goes through click(), so it emits clicked and takes the same path as the mouse. On a
    // disabled button the press is swallowed, not passed on to the base class.
    void doAction(const QString &name) override
    {
        if (name == pressAction()) {
            if (widget()->isEnabled())
                static_cast<QToolButton *>(widget())->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

// Qt offers objects of many classes to an installed factory, and nullptr leaves an object to the
// other factories. The property test keeps ordinary tool buttons on their usual interface.
QAccessibleInterface *stageToggleFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String("QToolButton") || !object || !object->property(kDisclosureProperty).isValid())
        return nullptr;
    return new StageToggleAccessible(static_cast<QToolButton *>(object));
}

void markStageToggle(QToolButton *toggle, bool expanded)
{
    QAccessible::installFactory(stageToggleFactory); // a factory installed again is kept once
    // Read before the property is overwritten. A property not yet set reads as false, so marking a
    // new button as closed announces nothing.
    const bool before = toggle->property(kDisclosureProperty).toBool();
    toggle->setProperty(kDisclosureProperty, expanded);
    if (before != expanded && QAccessible::isActive()) {
        // In a state change event the set bits name the states that changed, not their new values.
        // Opening and closing flip both, so both are set either way.
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(toggle, changed);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace

StageRow::StageRow(DossierDetailView &page, const QString &key, const QString &name, QWidget *parent)
    : QWidget(parent), m_page(page), m_key(key), m_name(name)
{
    setObjectName(u"dossier.stage."_s + key);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(UiScale::scaled(8), UiScale::scaled(4), UiScale::scaled(8), UiScale::scaled(4));
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setSpacing(UiScale::scaled(8));
    m_glyph = new QLabel(this);
    m_glyph->setObjectName(u"glyph"_s);
    m_glyph->setFixedSize(UiScale::scaled(14), UiScale::scaled(14));
    header->addWidget(m_glyph);
    m_toggle = new QToolButton(this);
    markStageToggle(m_toggle, false); // before anything asks for its accessible interface
    m_toggle->setObjectName(u"toggle"_s);
    m_toggle->setText(QString(name).replace(u'&', u"&&"_s)); // a plain "&", not a mnemonic
    m_toggle->setAccessibleName(name);
    m_toggle->setAutoRaise(true);
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setArrowType(Qt::RightArrow);
    m_toggle->setFont(Theme::body(13));
    m_toggle->setCursor(Qt::PointingHandCursor);
    // The click leaves m_expanded alone and only asks the page, with no key meaning "close". The
    // page holds a single optional key, so opening one stage closes another at the next refresh.
    connect(m_toggle, &QToolButton::clicked, this, [this] {
        m_page.setExpandedStage(m_expanded ? std::nullopt : std::optional<QString>(m_key));
    });
    header->addWidget(m_toggle);
    header->addStretch(1);
    m_coverage = makeText(QString(), Theme::ui(11, QFont::Medium), ThemeColor::inkMuted, this, false);
    m_coverage->setObjectName(u"coverage"_s);
    header->addWidget(m_coverage);
    m_redoBusy = new Spinner(Spinner::Size::small, this);
    m_redoBusy->setObjectName(u"redoBusy"_s);
    header->addWidget(m_redoBusy);
    m_redo = new QPushButton(this);
    m_redo->setObjectName(u"redo"_s);
    m_redo->setFlat(true);
    m_redo->setAccessibleName(u"Re-run "_s + name);
    Appearance::follow(
        m_redo,
        [this] {
            m_redo->setIcon(Icons::get(u"arrow.clockwise"_s, Theme::color(ThemeColor::inkMuted)));
            // A visible ring while the keyboard is on it; round the symbol (the style's size for a button's symbol,
            // grown with the zoom) the room of its 2-px ring, grown with the zoom too.
            m_redo->setStyleSheet(AppStyle::focusRingSheet()
                                  + QStringLiteral(" QPushButton {%1 }").arg(AppStyle::buttonPadding(2, 2, 2)));
        },
        u"redoIcon"_s);
    connect(m_redo, &QPushButton::clicked, this, [this] { m_page.startRedo(m_key); });
    header->addWidget(m_redo);
    column->addLayout(header);

    m_content = new QWidget(this);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    // Starts hidden to agree with m_expanded being false; update() changes the arrow and colour
    // only when that flag flips.
    m_content->hide();
    column->addWidget(m_content);
    Appearance::follow(
        this,
        [this] {
            m_glyphSymbol.clear(); // the glyph is drawn again in the new colours at the next update
            // The name's colour is set here as well as in update(), which touches it only when the
            // row opens or closes and would otherwise leave the old theme's colour.
            QPalette palette = m_toggle->palette();
            palette.setColor(QPalette::ButtonText, Theme::color(m_expanded ? ThemeColor::accent : ThemeColor::ink));
            m_toggle->setPalette(palette);
            // Qualified because update(const Input &) hides QWidget's own update(), which is the
            // one that asks for a repaint.
            QWidget::update();
        },
        u"stageRow"_s);
}

void StageRow::update(const Input &input)
{
    // A stage that is absent and a stage without a status both count as pending, which also takes
    // the redo button away further down.
    const QString status = input.stage ? input.stage->status.value_or(u"pending"_s) : u"pending"_s;
    const StatusGlyph glyph = stageStatusGlyph(status);
    // The glyph is redrawn only when its symbol or spoken name changes. The colour is not part of
    // this key, which is why the appearance handler clears it.
    if (glyph.symbol + glyph.accessibleName != m_glyphSymbol) {
        m_glyphSymbol = glyph.symbol + glyph.accessibleName;
        m_glyph->setPixmap(Icons::pixmap(glyph.symbol, UiScale::scaled(14), Theme::color(glyph.colour), devicePixelRatioF()));
        QuietSet::accessibleName(m_glyph, glyph.accessibleName);
    }
    if (input.expanded != m_expanded) {
        m_expanded = input.expanded;
        markStageToggle(m_toggle, m_expanded);
        m_toggle->setArrowType(m_expanded ? Qt::DownArrow : Qt::RightArrow);
        QPalette palette = m_toggle->palette();
        palette.setColor(QPalette::ButtonText, Theme::color(m_expanded ? ThemeColor::accent : ThemeColor::ink));
        m_toggle->setPalette(palette);
        // The selection background is painted only for an open row, so a flip needs a repaint of
        // the whole row.
        QWidget::update();
    }

    const bool coverage = input.stage && input.stage->coverage;
    m_coverage->setVisible(coverage);
    if (coverage) {
        // Named before its text changes: a label without a name of its own is told as renamed by its new text, and a
        // reader would hear "78%" and then "coverage 78 percent".
        QuietSet::accessibleName(m_coverage, coverageAccessibleName(*input.stage->coverage));
        m_coverage->setText(coverageText(*input.stage->coverage));
        QuietSet::toolTip(m_coverage, coverageHelpText(input.stage));
    }

    const bool redoable = status != u"pending"_s;
    // With redoing equal to this row's key, the spinner stands in for the button here, while the
    // other rows that are not pending keep their button, disabled by the line for setEnabled
    // below.
    const bool busy = redoable && input.redoing == m_key;
    m_redoBusy->setVisible(busy);
    FocusPlace::setVisible(m_redo, redoable && !busy);
    FocusPlace::setEnabled(m_redo, !input.redoing && !input.runActive && !input.frozen);
    QuietSet::toolTip(m_redo, input.frozen ? u"Frozen — red-flag event invalidated this verdict"_s
                                             : u"Re-run "_s + m_name + u"; the other stages and fetched documents are kept"_s);

    // The open row's content: the findings view stays as long as its text does.
    if (!m_expanded) {
        // Closing a row drops its findings view, and opening it again builds a new one. The
        // pointer must be cleared with it, since findingsView() hands it out.
        if (m_findings) {
            KeptPlace::Remaking(m_findings->parentWidget()).put(m_findings, nullptr);
            m_findings = nullptr;
        }
        m_content->hide();
        return;
    }
    if (hasFindings(input.stage)) {
        if (m_noFindings)
            m_noFindings->hide();
        const QString &json = *input.stage->findings_json;
        // Compared by the raw text, so a refresh that brings the same findings keeps the existing
        // view.
        if (!m_findings || m_findings->findingsJson() != json) {
            // Findings that changed under the user's focus hand it to the same control in the new ones.
            auto *fresh = new FindingsView(m_key, json, m_content);
            if (m_findings)
                KeptPlace::Remaking(m_findings->parentWidget()).put(m_findings, fresh);
            else
                m_contentLayout->addWidget(fresh);
            m_findings = fresh;
        }
    } else {
        if (m_findings) {
            KeptPlace::Remaking(m_findings->parentWidget()).put(m_findings, nullptr);
            m_findings = nullptr;
        }
        // Made the first time it is needed and then kept, hidden while there are findings, unlike
        // the findings view, which is replaced.
        if (!m_noFindings) {
            m_noFindings = makeText(u"No findings recorded yet."_s, Theme::ui(11, QFont::Medium), ThemeColor::inkMuted,
                                    m_content);
            m_noFindings->setObjectName(u"noFindings"_s);
            m_noFindings->setContentsMargins(0, UiScale::scaled(4), 0, 0);
            m_contentLayout->addWidget(m_noFindings);
        }
        m_noFindings->show();
    }
    m_content->show();
}

void StageRow::paintEvent(QPaintEvent *)
{
    if (!m_expanded)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(CardStyle::shape(QRectF(rect()), UiScale::scaled(6)), Theme::color(ThemeColor::selection));
}

// The rows are made once, from the fixed stage labels, and later only updated. The closing
// refresh() means the page must already be able to answer detail(), pageState(), app() and
// frozen() while the list is being built.
StageList::StageList(DossierDetailView &page, QWidget *parent) : QWidget(parent), m_page(page)
{
    setObjectName(u"dossier.stages"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(UiScale::scaled(8));
    column->addWidget(makeHeading(u"Stages"_s, Theme::display(15, QFont::DemiBold), ThemeColor::ink, this));
    for (const auto &[key, name] : dossierStageLabels()) {
        auto *row = new StageRow(page, key, name, this);
        m_rows.append(row);
        column->addWidget(row);
        column->addWidget(makeDivider(this));
    }
    refresh();
}

void StageList::refresh()
{
    const ResearchListResponse *detail = m_page.detail();
    // Without a detail the hash is empty, so every row is still updated and shows as pending.
    const QHash<QString, ResearchStage> stages =
        detail ? stagesByKey(detail->stages.value_or(QList<ResearchStage>())) : QHash<QString, ResearchStage>();
    const auto &state = m_page.pageState();
    for (StageRow *row : m_rows) {
        StageRow::Input input;
        const auto it = stages.constFind(row->key());
        if (it != stages.cend())
            input.stage = *it;
        input.expanded = state.expandedStage == row->key();
        input.redoing = state.redoingStage;
        // Any running research counts, whatever its subject, and turns off redo in all rows.
        input.runActive = m_page.app().research().researchRunSubject.has_value();
        input.frozen = m_page.frozen();
        row->update(input);
    }
}

// Gives nullptr for a key that is not among the stages, so the caller has to check.
StageRow *StageList::row(const QString &key) const
{
    for (StageRow *r : m_rows) {
        if (r->key() == key)
            return r;
    }
    return nullptr;
}

} // namespace quorvanta

#include "moc_StageList.cpp"
