#include "pages/settings/SettingsPanes.h"

#include <QWidget>

namespace quorvanta {

QWidget *makeSupportPane(const SettingsContext &, QWidget *parent)
{
    return new QWidget(parent);
}

} // namespace quorvanta
