#pragma once

#include "pages/dossier/DossierDetailView.h"

#include "app/kit/SheetDialog.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quorvanta {


// The export sheet: asks the core to build the dossier's PDF, optionally delivered through the messaging
// gateway, and shows the core's answer. The file itself is never opened or read here.
class ExportSheet final : public SheetDialog
{
    Q_OBJECT
public:
    ExportSheet(DossierDetailView &page, QWidget *parent);
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    // As wide as the zoom makes it (capped at the screen), as tall as its content at that width. Without
    // `relayout` the layout is taken as it stands: it was just laid out for a request of its own.
    void fitToContent(bool relayout = true);
    void fillResult(const DossierDetailView::PageState &state);

    DossierDetailView &m_page;
    QCheckBox *m_deliver;
    QLabel *m_hint;
    QVBoxLayout *m_result;
    QPushButton *m_build;
    QString m_shownKey;
    bool m_markFocus = false;
};

} // namespace quorvanta
