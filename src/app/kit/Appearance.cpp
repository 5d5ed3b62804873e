/*
 * Decides between light and dark and whether motion is allowed, and tells followers when to look
 * again. Answers are worked out on each call from a forced mode, the source and the palettes, so
 * `changed` carries no value and followers must query again. Source changes, forced modes and
 * application palette events all end in that one signal.
 */
#include "app/kit/Appearance.h"

#include "app/kit/AppearanceSource.h"
#include "app/kit/PortalAppearanceSource.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace quorvanta {

Appearance &Appearance::instance()
{
    static Appearance *shared = [] {
        auto *appearance = new Appearance(new PortalAppearanceSource(nullptr, /*listenNow=*/false));
        if (QCoreApplication::instance()) {
            // The move must precede setParent(), since Qt refuses a parent in another thread and
            // refuses to move an object that has one. The source, already a child, moves along.
            appearance->moveToThread(QCoreApplication::instance()->thread());
            appearance->setParent(QCoreApplication::instance());
        }
        return appearance;
    }();
    return *shared;
}

Appearance::Appearance(AppearanceSource *source, QObject *parent)
    : QObject(parent)
{
    setSource(source);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

void Appearance::setSource(AppearanceSource *source)
{
    if (m_source)
        m_source->deleteLater();
    m_source = source;
    if (source) {
        source->setParent(this);
        connect(source, &AppearanceSource::changed, this, &Appearance::changed);
    }
    Q_EMIT changed();
}

void Appearance::listenToDesktop()
{
    if (auto *portal = qobject_cast<PortalAppearanceSource *>(m_source.data()))
        portal->listen();
}

void Appearance::follow(QObject *owner, std::function<void()> apply, const QString &key)
{
    Q_ASSERT(owner);
    QObject *context = owner;
    if (!key.isEmpty()) {
        // The follower lives in a plain child object named after the key; replacing it ends the earlier one.
        const QString name = QStringLiteral("appearance:") + key;
        // Iterates over a copy, because deleting a child edits the owner's own list.
        const QObjectList children = owner->children();
        for (QObject *child : children) {
            // The exact meta-object test spares a child of a derived class that happens to bear
            // the same name.
            if (child->objectName() == name && child->metaObject() == &QObject::staticMetaObject)
                delete child;
        }
        context = new QObject(owner);
        context->setObjectName(name);
    }
    apply();
    // The connection ends with `context`, so `apply` is not called after its owner is gone. It
    // runs once before this line because the move empties it.
    connect(&instance(), &Appearance::changed, context, std::move(apply));
}

Appearance::Mode Appearance::mode() const
{
    if (m_forced)
        return *m_forced;
    if (m_source) {
        if (const auto dark = m_source->prefersDark())
            return *dark ? Mode::dark : Mode::light;
    }
    // The remembered desktop colour goes before the application palette, which may by now be the
    // application's own. Lightness 127 gives dark, 128 light.
    if (m_desktopWindow)
        return m_desktopWindow->lightness() < 128 ? Mode::dark : Mode::light;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QColor window = QGuiApplication::palette().color(QPalette::Window);
        return window.lightness() < 128 ? Mode::dark : Mode::light;
    }
    return Mode::light;
}

bool Appearance::motionOK() const
{
    if (m_source) {
        if (const auto reduce = m_source->reduceMotion())
            return !*reduce;
    }
    return true;
}

void Appearance::setDesktopPalette(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    if (m_desktopWindow == window)
        return;
    // Taken before the colour is stored, so only a flip notifies: going from lightness 200 to 240
    // stays light and is silent, as is any change under a forced mode.
    const Mode before = mode();
    m_desktopWindow = window;
    if (mode() != before)
        Q_EMIT changed();
}

void Appearance::forceMode(std::optional<Mode> mode)
{
    if (mode == m_forced)
        return;
    m_forced = mode;
    Q_EMIT changed();
}

bool Appearance::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object sees events for other objects too, hence the test on
    // `watched`.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange
        && !m_ownPaletteChange) {
        // A palette set from outside (the platform's theme, a test) is the desktop's new palette.
        if (m_desktopWindow)
            m_desktopWindow = QGuiApplication::palette().color(QPalette::Active, QPalette::Window);
        Q_EMIT changed();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quorvanta

#include "moc_Appearance.cpp"
#include "moc_AppearanceSource.cpp"
