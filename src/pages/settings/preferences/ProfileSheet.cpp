#include "pages/settings/preferences/ProfileSheet.h"

#include "app/kit/SheetDialog.h"
#include "app/kit/SheetSize.h"
#include "pages/settings/SettingsPanes.h"
#include "pages/settings/preferences/ProfileOnboardingView.h"

#include <QDialog>
#include <QVBoxLayout>

namespace quorvanta {

QWidget *makeProfileQuestionnaire(AppState &app, bool editing, QWidget *parent)
{
    return new ProfileOnboardingView(app, editing, parent);
}

QDialog *openProfileSheet(AppState &app, bool editing, QWidget *presenter, QLabel *outcomeNote, QWidget *opener)
{
    auto *sheet = new QDialog(presenter, Qt::Sheet);
    sheet->setObjectName(editing ? QStringLiteral("profileEditorSheet") : QStringLiteral("profileRetakeSheet"));
    sheet->setWindowTitle(editing ? QStringLiteral("Research Profile") : QStringLiteral("Tailor your research"));
    sheet->setWindowModality(Qt::WindowModal);
    // 560 by 640 at 100 %, growing with the zoom up to the window it opens over (and the screen), so its
    // questions keep their room at a large zoom without the sheet leaving the window.
    const QSize base(560, 640);
    sheet->setMinimumSize(SheetSize::zoomedOver(sheet, presenter ? presenter->window() : nullptr, base));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new ProfileOnboardingView(app, editing, sheet);
    view->setOutcomeNote(outcomeNote);
    layout->addWidget(view);
    openSheet(sheet, opener);
    return sheet;
}

} // namespace quorvanta
