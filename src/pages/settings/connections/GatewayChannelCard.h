#pragma once

#include "pages/settings/connections/GatewayChannelSpec.h"

#include <QHash>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvanta {

class ActionButton;
class ToneDot;

// One channel of the gateway section: a collapsible card (closed at first) whose header shows the channel's
// symbol, title, status dot and status text; opened, its switch, one input per field, Save channel and Delete
// channel, and the footnote. It edits nothing itself: every change goes out as a signal, and the section
// hands the entries back with setValues().
class GatewayChannelCard final : public QWidget
{
    Q_OBJECT
public:
    GatewayChannelCard(const GatewayChannelSpec &channel, QWidget *parent = nullptr);

    const GatewayChannelSpec &channel() const { return m_channel; }
    // Shows the entries: the switch and the inputs (an input being typed in keeps its cursor).
    void setValues(const GatewayRules::Values &values);
    void setStatus(GatewayRules::Tone tone, const QString &status);
    void setActionsEnabled(bool enabled);
    bool isOpen() const;
    void setOpen(bool open);

    QPushButton *header() const { return m_header; }
    QCheckBox *enabledSwitch() const { return m_enabled; }
    QLineEdit *input(const QString &key) const { return m_inputs.value(key); }
    ActionButton *saveButton() const { return m_save; }
    ActionButton *deleteButton() const { return m_delete; }
    QLabel *statusLabel() const { return m_status; }
    ToneDot *statusDot() const { return m_dot; }

Q_SIGNALS:
    void flagChanged(const QString &key, bool on);
    void fieldEdited(const QString &key, const QString &text);
    void saveRequested();
    void deleteRequested();

private:
    void updateHeaderName();

    GatewayChannelSpec m_channel;
    QPushButton *m_header;
    QLabel *m_chevron;
    ToneDot *m_dot;
    QLabel *m_status;
    QWidget *m_body;
    QCheckBox *m_enabled;
    QHash<QString, QLineEdit *> m_inputs;
    ActionButton *m_save;
    ActionButton *m_delete;
};

} // namespace quorvanta
