#pragma once

#include <QObject>

#include <optional>

namespace quorvanta {

// What the desktop says about the look it wants. Either answer may be unknown; the caller then falls back to
// the application palette (dark mode) or to motion allowed.
class AppearanceSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AppearanceSource() override = default;

    virtual std::optional<bool> prefersDark() const = 0;
    virtual std::optional<bool> reduceMotion() const = 0;

Q_SIGNALS:
    void changed();
};

} // namespace quorvanta
