#pragma once

// A launch of the application on its data folder: it takes the folder's lock and runs the application, or hands
// itself to the application that holds the folder (which shows its window) and ends, or, when that one cannot be
// asked, says so in a box and ends once the box is closed.

#include "app/shell/SingleInstance.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMessageBox;

namespace quorvanta {

class Launch final : public QObject
{
    Q_OBJECT
public:
    // The application a launch that runs makes, and what a later launch on its folder asks of it.
    struct Application
    {
        // Kept while the launch lives; it goes before the folder's lock does.
        std::unique_ptr<QObject> object;
        std::function<void()> showWindow;
        std::function<bool()> quitting;
    };
    using MakeApplication = std::function<Application()>;

    enum class Outcome { deciding, running, handedOver, refused };

    Launch(ApplicationBusName name, QString dataFolder, MakeApplication make, LaunchHandover::Timing timing = {},
           QObject *parent = nullptr);
    ~Launch() override;

    void start();
    Outcome outcome() const { return m_outcome; }
    // The box a refused launch shows, while it shows it.
    QMessageBox *refusal() const { return m_refusal.get(); }

Q_SIGNALS:
    // A launch that does not run has ended: 0 once handed over, 1 once its refusal has been closed.
    void ended(int status);

private:
    void run();
    void refuse(const QString &reason);

    ApplicationBusName m_name;
    QString m_dataFolder;
    MakeApplication m_make;
    LaunchHandover::Timing m_timing;
    Outcome m_outcome = Outcome::deciding;
    // In the order they go: the box, the hand-over, the application, its service on the bus, then the lock.
    std::optional<DataFolderLock> m_lock;
    std::unique_ptr<ActivationService> m_activation;
    Application m_application;
    std::unique_ptr<LaunchHandover> m_handover;
    std::unique_ptr<QMessageBox> m_refusal;
};

} // namespace quorvanta
