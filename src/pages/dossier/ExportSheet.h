#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quorvanta {

class DossierDetailView;

// The export sheet: asks the core to build the dossier's PDF, optionally delivered through the messaging
// gateway, and shows the core's answer. The file itself is never opened or read here.
class ExportSheet final : public QDialog
{
    Q_OBJECT
public:
    ExportSheet(DossierDetailView &page, QWidget *parent);
    void refresh();

private:
    DossierDetailView &m_page;
    QCheckBox *m_deliver;
    QLabel *m_hint;
    QVBoxLayout *m_result;
    QPushButton *m_build;
    QString m_shownKey;
};

} // namespace quorvanta
