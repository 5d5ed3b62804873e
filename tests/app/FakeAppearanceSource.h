#pragma once
// A desktop that says what the test tells it about dark mode and reduced motion.

#include "app/kit/Appearance.h"
#include "app/kit/AppearanceSource.h"

#include <optional>

namespace quorvanta::testing {

class FakeAppearanceSource final : public AppearanceSource
{
public:
    std::optional<bool> prefersDark() const override { return dark; }
    std::optional<bool> reduceMotion() const override { return reduce; }
    void set(std::optional<bool> d, std::optional<bool> r)
    {
        dark = d;
        reduce = r;
        Q_EMIT changed();
    }
    std::optional<bool> dark;
    std::optional<bool> reduce;
};

// Gives the process-wide appearance a fake desktop for the test's lifetime; the motion setting and the light or
// dark preference are the test's (no preference: the palette decides).
class ScopedDesktop
{
public:
    explicit ScopedDesktop(bool reduceMotion) : source(new FakeAppearanceSource)
    {
        source->reduce = reduceMotion;
        Appearance::instance().setSource(source);
    }
    ~ScopedDesktop() { Appearance::instance().setSource(new FakeAppearanceSource); }
    ScopedDesktop(const ScopedDesktop &) = delete;
    ScopedDesktop &operator=(const ScopedDesktop &) = delete;

    void reduceMotion(bool reduce) { source->set(source->dark, reduce); }
    // Switches the desktop between light and dark, as a change of the system setting would while running.
    void setDark(bool dark) { source->set(dark, source->reduce); }

    FakeAppearanceSource *source;
};

} // namespace quorvanta::testing
