#pragma once

#include "app/kit/Theme.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace quorvanta {

// The progress of one research dossier through its stages: one mark per stage joined by a line, each mark
// coloured by its stage's status, the stage the dossier is at emphasised while a run works on it. Compact
// (small dots, 10 points high) on the dossier list's cards; full (status symbols over stage numbers, 30 points
// high) in the dossier page's run console. To assistive technology the rail is one element named by its
// summary ("3 of 9 stages filed, running, at Valuation").
class StageRail final : public QWidget
{
    Q_OBJECT

public:
    struct Label
    {
        QString key;
        QString name; // "6 · Valuation"
        bool operator==(const Label &) const = default;
    };
    // The status of a stage by its key: "complete", "partial", "pending" or anything else (drawn neutrally).
    using StatusFor = std::function<QString(const QString &key)>;

    struct Inputs
    {
        StatusFor statusFor;
        QString cursor;
        bool running = false;
        QList<Label> labels;
        bool compact = true;
    };

    // How a status is drawn.
    struct StatusLook
    {
        ThemeColor compactFill;
        std::optional<ThemeColor> compactRing; // a 1-point ring, only for "pending"
        QString fullSymbol;                    // the symbol name of the full mark
        ThemeColor fullSymbolColor;
        bool operator==(const StatusLook &) const = default;
    };

    // ---- the rail's rules, for its callers and its tests ----
    static StatusLook lookFor(const QString &status);
    // Position of the first label whose key is the cursor; 0 when none matches or the list is empty.
    static int cursorIndex(const QList<Label> &labels, const QString &cursor);
    // "<filed> of <n> stages filed", plus ", running, at <stage>" while running.
    static QString summary(const QList<Label> &labels, const StatusFor &statusFor, const QString &cursor,
                           bool running);
    // The stage's own name: the text after the last middle dot, trimmed; empty when there is none.
    static QString stageName(const QString &name);
    // Width of the hairline: the full width when compact, else step × cursor index (step = W ÷ (n − 1)).
    static qreal lineWidth(qreal width, int count, int cursorIndex, bool compact);
    // A status function from a map of statuses: a key without an entry is "pending".
    static StatusFor statusesFrom(const QMap<QString, QString> &statuses);

    static constexpr int compactHeight = 10;
    static constexpr int fullHeight = 30; // the full rail's height where its marks fit (see railHeight)
    static constexpr qreal cursorScale = 1.15;

    explicit StageRail(const Inputs &inputs, QWidget *parent = nullptr);
    ~StageRail() override;

    // Replaces the inputs; the cursor's emphasis animates when motion is allowed.
    void setInputs(const Inputs &inputs);
    const Inputs &inputs() const { return m_inputs; }

    // ---- what is drawn now ----
    QString summaryText() const;
    // The rectangle of the mark at `index` at scale 1.
    QRectF markRect(int index) const;
    // The scale the mark at `index` is drawn at right now.
    qreal markScale(int index) const;
    // Whether the cursor's symbol is pulsing.
    bool isPulsing() const;
    // What a frame of the pulse paints again: the cursor's symbol at its current scale.
    QRect pulsedArea() const;
    qreal currentLineWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    qreal markWidth() const;
    int railHeight() const;
    bool emphasised(int index) const;
    void updateEmphasis(bool animate);
    void updatePulse();

    Inputs m_inputs;
    int m_emphasisIndex = -1; // the mark drawn at the cursor scale, -1 for none
    qreal m_emphasisScale = 1.0;
    QVariantAnimation *m_scaleAnimation = nullptr;
    QVariantAnimation *m_pulseAnimation = nullptr;
    qreal m_pulse = 1.0; // opacity of the pulsing symbol
};

} // namespace quorvanta
