#include "app/kit/HeadingRole.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QTextDocumentFragment>

namespace quorvanta::HeadingRole {

namespace {

constexpr char kHeadingProperty[] = "quorvantaHeading";

class HeadingAccessible final : public QAccessibleWidget
{
public:
    explicit HeadingAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::Heading) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            if (!name.isEmpty())
                return name;
            const auto *title = static_cast<const QLabel *>(widget());
            return title->textFormat() == Qt::RichText ? QTextDocumentFragment::fromHtml(title->text()).toPlainText()
                                                       : title->text();
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *headingFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String("QLabel") || !object || !object->property(kHeadingProperty).toBool())
        return nullptr;
    return new HeadingAccessible(static_cast<QLabel *>(object));
}

} // namespace

void mark(QLabel *title)
{
    static const bool installed = [] {
        QAccessible::installFactory(headingFactory);
        return true;
    }();
    Q_UNUSED(installed);
    if (isHeading(title))
        return;
    title->setProperty(kHeadingProperty, true);
    // The widgets' own factory answers for every QLabel before an installed one is asked, so the heading's
    // interface is registered for the label now (before anything asked for one): the cache hands it out from
    // then on and drops it with the label.
    QAccessible::registerAccessibleInterface(new HeadingAccessible(title));
}

bool isHeading(const QLabel *label)
{
    return label && label->property(kHeadingProperty).toBool();
}

} // namespace quorvanta::HeadingRole
