#include "pages/settings/preferences/ProfileSheet.h"

#include "pages/settings/SettingsPanes.h"
#include "pages/settings/preferences/ProfileOnboardingView.h"

#include <QDialog>
#include <QVBoxLayout>

namespace quorvanta {

QWidget *makeProfileQuestionnaire(AppState &app, bool editing, QWidget *parent)
{
    return new ProfileOnboardingView(app, editing, parent);
}

QDialog *openProfileSheet(AppState &app, bool editing, QWidget *presenter, QLabel *outcomeNote)
{
    auto *sheet = new QDialog(presenter, Qt::Sheet);
    sheet->setObjectName(editing ? QStringLiteral("profileEditorSheet") : QStringLiteral("profileRetakeSheet"));
    sheet->setWindowTitle(editing ? QStringLiteral("Research Profile") : QStringLiteral("Tailor your research"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setMinimumSize(560, 640);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new ProfileOnboardingView(app, editing, sheet);
    view->setOutcomeNote(outcomeNote);
    layout->addWidget(view);
    sheet->open();
    return sheet;
}

} // namespace quorvanta
