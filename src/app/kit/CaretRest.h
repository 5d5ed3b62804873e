#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

namespace quorvanta {

// The text caret stops blinking a while after the last key press or click and stays lit until the next one, as
// the desktop's own text fields do (its cursor-blink timeout): a caret that blinks for ever wakes the application
// and sends the window to the display twice a second while the user is away. Works through the application's
// cursor flash time, so every text field follows it; the flash time the desktop gave is put back on the next
// input and when this object goes.
class CaretRest final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kBlinkFor{10'000};

    explicit CaretRest(QObject *parent = nullptr, std::chrono::milliseconds blinkFor = kBlinkFor);
    ~CaretRest() override;

    // Whether the caret rests now (lit, not blinking).
    bool resting() const { return m_restingFlashTime.has_value(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rest();
    void wake();

    QTimer m_timer;
    std::optional<int> m_restingFlashTime; // the flash time to put back, while resting
};

} // namespace quorvanta
