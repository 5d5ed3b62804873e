#include "app/kit/HeadingRole.h"

#include "app/kit/AccessibleKind.h"
#include "app/kit/QuietSet.h"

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
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        const auto *title = static_cast<const QLabel *>(widget());
        const QString shown = title->textFormat() == Qt::RichText
                                  ? QTextDocumentFragment::fromHtml(title->text()).toPlainText()
                                  : title->text();
        // The name is how the shown text is read (a title shown in capitals, as written); one set for another text
        // is stale and gives way to what is shown.
        const QString name = widget()->accessibleName();
        if (!name.isEmpty() && (shown.isEmpty() || name.toUpper() == shown.toUpper()))
            return name;
        return shown.isEmpty() ? name : shown;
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
    QAccessible::installFactory(headingFactory); // a factory installed again is kept once
    title->setProperty(kHeadingProperty, true);
    AccessibleKind::renew<HeadingAccessible>(title, QAccessible::Heading);
}

void setTitle(QLabel *heading, const QString &title, Shown shown)
{
    heading->setText(shown == Shown::capitals ? title.toUpper() : title);
    // Sends the change of name to a reader (the label's own change of text does not while it has a name).
    QuietSet::accessibleName(heading, title);
}

bool isHeading(const QLabel *label)
{
    return label && label->property(kHeadingProperty).toBool();
}

} // namespace quorvanta::HeadingRole
