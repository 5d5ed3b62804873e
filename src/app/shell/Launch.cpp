#include "app/shell/Launch.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <variant>

namespace quorvanta {

Launch::Launch(ApplicationBusName name, QString dataFolder, MakeApplication make, LaunchHandover::Timing timing,
               QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_dataFolder(std::move(dataFolder)), m_make(std::move(make)),
      m_timing(timing)
{
}

Launch::~Launch() = default;

void Launch::start()
{
    auto taken = DataFolderLock::take(m_dataFolder);
    if (auto *held = std::get_if<DataFolderLock>(&taken)) {
        if (!held->folderProblem().isEmpty())
            std::fprintf(stderr, "quorvanta: the data folder %s cannot hold its lock (%s); this launch holds it in "
                                 "the runtime folder.\n",
                         qPrintable(m_dataFolder), qPrintable(held->folderProblem()));
        m_lock.emplace(std::move(*held));
        run();
        return;
    }
    if (const auto *unavailable = std::get_if<DataFolderLock::Unavailable>(&taken)) {
        // No core can run on a folder that cannot be opened either: the window says why once it tries.
        std::fprintf(stderr, "quorvanta: the data folder %s cannot be locked: %s\n", qPrintable(m_dataFolder),
                     qPrintable(unavailable->reason));
        run();
        return;
    }
    m_handover = std::make_unique<LaunchHandover>(m_name, m_dataFolder, m_timing);
    connect(m_handover.get(), &LaunchHandover::finished, this, [this] {
        switch (m_handover->outcome()) {
        case LaunchHandover::Outcome::handedOver:
            m_outcome = Outcome::handedOver;
            Q_EMIT ended(0);
            return;
        case LaunchHandover::Outcome::lockTaken:
            // The application that held the folder has ended meanwhile: this one runs.
            m_lock.emplace(std::move(*m_handover->lock()));
            run();
            return;
        case LaunchHandover::Outcome::refused:
            refuse(m_handover->reason());
            return;
        }
    });
    m_handover->start();
}

void Launch::run()
{
    m_outcome = Outcome::running;
    // On the bus before the application is made, so a launch started at the same moment is handed over too. The
    // calls come once the event loop runs, with the application made.
    m_activation = std::make_unique<ActivationService>(
        m_name, m_dataFolder,
        ActivationService::Handlers{[this] {
                                        if (m_application.showWindow)
                                            m_application.showWindow();
                                    },
                                    [this] { return m_application.quitting && m_application.quitting(); }});
    m_activation->publish();
    m_application = m_make();
}

void Launch::refuse(const QString &reason)
{
    m_outcome = Outcome::refused;
    std::fprintf(stderr, "quorvanta: another Quorvanta holds the data folder %s and could not be asked to show its "
                         "window (%s); this launch ends without starting.\n",
                 qPrintable(m_dataFolder), qPrintable(reason));
    std::fflush(stderr);
    // The launch ends with the box's status, not with the last window's.
    QApplication::setQuitOnLastWindowClosed(false);
    m_refusal = std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("Quorvanta"),
                                              LaunchHandover::refusedText(), QMessageBox::Ok);
    m_refusal->setObjectName(QStringLiteral("launch.refusal"));
    m_refusal->setInformativeText(LaunchHandover::refusedDetails(m_dataFolder));
    connect(m_refusal.get(), &QMessageBox::finished, this, [this] { Q_EMIT ended(1); });
    m_refusal->show();
}

} // namespace quorvanta

#include "moc_Launch.cpp"
