#pragma once

#include <QObject>
#include <QString>

namespace quorvanta {

// A text-to-speech engine that says one text at a time. It may report nothing at all; the speaker does not
// rely on it.
class SpeechEngine : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void say(const QString &text) = 0;
    virtual void stop() = 0;

Q_SIGNALS:
    // The text was spoken to its end, or the engine failed.
    void finished();
};

} // namespace quorvanta
