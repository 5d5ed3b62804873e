#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

class QPalette;

#include <functional>
#include <optional>

namespace quorvanta {

class AppearanceSource;

// The resolved light or dark appearance and the motion switch, for the whole process (main thread).
// Dark mode comes from the desktop's preference when it states one, else from the lightness of the
// application palette's window colour. Motion is allowed unless the desktop asks to reduce it.
class Appearance final : public QObject
{
    Q_OBJECT
public:
    enum class Mode { light, dark };

    // The process-wide instance; created on first use with the desktop portal as its source.
    static Appearance &instance();

    explicit Appearance(AppearanceSource *source, QObject *parent = nullptr);

    Mode mode() const;
    bool isDark() const { return mode() == Mode::dark; }
    // Whether views may animate: the negation of the desktop's reduce-motion setting.
    bool motionOK() const;

    // Tests: a forced mode wins over the source and the palette until cleared with std::nullopt.
    void forceMode(std::optional<Mode> mode);
    // Replaces the source (the instance takes ownership); used by tests and by the shell.
    void setSource(AppearanceSource *source);
    // The shared instance asks the desktop portal only from this call on (the main window makes it once its
    // first frame is painted); until the portal answers, the desktop's palette decides, as without a portal.
    void listenToDesktop();

    // Runs `apply` now and again after every change of appearance, for as long as `owner` lives: the way a
    // widget that sets colours once (a palette, a style sheet, a tinted icon) stays in step with light and dark.
    // With a `key`, a later call for the same owner and key replaces the earlier one, so a setter that runs
    // again does not pile up followers.
    static void follow(QObject *owner, std::function<void()> apply, const QString &key = {});

    // The desktop's palette from before the application set its own: while the desktop states no preference,
    // its window colour decides light or dark (the application's own palette then follows the result).
    void setDesktopPalette(const QPalette &palette);
    // While set, a change of the application palette is the application's own doing and not reported as a
    // change of appearance.
    void setOwnPaletteChange(bool own) { m_ownPaletteChange = own; }

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<AppearanceSource> m_source;
    std::optional<Mode> m_forced;
    std::optional<QColor> m_desktopWindow;
    bool m_ownPaletteChange = false;
};

} // namespace quorvanta
