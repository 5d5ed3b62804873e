/*
 * Resolves the module's entry function on a worker thread and turns its answer into engines once
 * ready() is awaited. The constructor starts the load; the first ready() to resume calls the entry
 * and moves the parts into the members, and later calls just read the outcome. The recogniser's
 * factory sits in a shared block under a mutex, so a closure from decoderFactory() can be handed
 * out before the load ends and run on another thread.
 */
#include "voice/desktop/VoiceEngineModule.h"

#include "core/OneThreadPool.h"
#include "voice/desktop/DesktopVoiceServices.h"
#include "voice/desktop/VoiceEngineEntry.h"

#include <QLibrary>
#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <mutex>

namespace quorvanta {

namespace {
Q_LOGGING_CATEGORY(voiceModuleLog, "quorvanta.voice.module")

// Loading the module reads its libraries from disk: it waits on a thread of its own, not on Qt's global pool,
// whose threads a paint waits for.
QThreadPool &moduleLoadPool()
{
    static QThreadPool &pool = newOneThreadPool(QStringLiteral("voiceModuleLoad"));
    return pool;
}
} // namespace

// The recogniser's factory as the decoding thread reads it.
struct VoiceEngineModule::Recogniser
{
    std::mutex mutex;
    SpeechDecoderFactory factory;
};

VoiceEngineModule::VoiceEngineModule(const QString &path, QObject *parent)
    : QObject(parent), m_path(path), m_recogniser(std::make_shared<Recogniser>())
{
    // The lambda copies the path and captures no `this`, so a load still running does not touch an
    // object destroyed meanwhile.
    m_loading = QtConcurrent::run(&moduleLoadPool(), [path]() -> QFunctionPointer {
        QLibrary module(path);
        // The engines it makes outlive this object, and its code runs as long as they do.
        module.setLoadHints(QLibrary::PreventUnloadHint);
        // resolve() loads the library itself when needed, so one call covers a file that does not
        // load and one without the symbol; isLoaded() below tells them apart for the log.
        if (QFunctionPointer entry = module.resolve(voiceEngineEntryName))
            return entry;
        qCWarning(voiceModuleLog).noquote()
            << "voice mode has no engines:"
            << (module.isLoaded() ? path + QStringLiteral(" has no ") + QLatin1String(voiceEngineEntryName)
                                  : module.errorString());
        return nullptr;
    });
}

VoiceEngineModule::~VoiceEngineModule() = default;

QCoro::Task<bool> VoiceEngineModule::ready()
{
    // The object can be deleted while the coroutine is suspended, so no member is read after the
    // wait until this guard is checked.
    QPointer<VoiceEngineModule> self(this);
    QFuture<QFunctionPointer> loading = m_loading;
    const QFunctionPointer found = co_await loading;
    if (!self)
        co_return false;
    // Several callers may wait on the same future. The flag is set before loaded() is emitted, so
    // the entry is called once and a failed attempt is not repeated.
    if (!m_settled) {
        m_settled = true;
        DesktopVoiceParts parts;
        const auto entry = reinterpret_cast<VoiceEngineEntry>(found);
        if (entry && entry(voiceEngineEntryVersion, &parts) && parts.input && parts.decoder && parts.engine) {
            m_input = std::move(parts.input);
            m_engine = std::move(parts.engine);
            {
                std::lock_guard lock(m_recogniser->mutex);
                m_recogniser->factory = std::move(parts.decoder);
            }
            Q_EMIT loaded();
        } else if (entry) {
            qCWarning(voiceModuleLog).noquote() << "voice mode has no engines:" << m_path
                                                << "was built for another version";
        }
    }
    // The input stands for all three parts, as they are taken over together or not at all.
    co_return m_input != nullptr;
}

SpeechDecoderFactory VoiceEngineModule::decoderFactory() const
{
    // Captures the shared block instead of `this`, so the closure stays usable after the module
    // object is gone.
    return [recogniser = m_recogniser]() -> std::unique_ptr<SpeechDecoder> {
        SpeechDecoderFactory factory;
        {
            std::lock_guard lock(recogniser->mutex);
            // Copied under the lock and called outside it, so making a decoder does not hold up
            // ready(), which takes the same lock.
            factory = recogniser->factory;
        }
        return factory ? factory() : nullptr;
    };
}

} // namespace quorvanta

#include "moc_VoiceEngineModule.cpp"
