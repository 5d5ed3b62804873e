#include "pages/settings/SettingsPanes.h"

#include <QWidget>

namespace quorvanta {

QWidget *makePreferencesForm(const SettingsContext &, QWidget *parent)
{
    return new QWidget(parent);
}

} // namespace quorvanta

namespace quorvanta {

QWidget *makeProfileQuestionnaire(AppState &, bool, QWidget *parent)
{
    return new QWidget(parent);
}

} // namespace quorvanta
