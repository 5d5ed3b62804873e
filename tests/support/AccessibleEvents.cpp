/*
 * Flips Qt's accessibility activation directly through the platform plugin, using Qt's private
 * headers.
 */
#include "support/AccessibleEvents.h"

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace quorvanta::test {

void setScreenReaderRunning(bool running)
{
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    // Without a QGuiApplication there is no integration, so the call silently changes nothing.
    if (QPlatformAccessibility *accessibility = integration ? integration->accessibility() : nullptr)
        accessibility->setActive(running);
}

} // namespace quorvanta::test
