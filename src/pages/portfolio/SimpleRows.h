#pragma once

// The cash balances and the holdings the core could not classify: one painted list of rows, each a label and an
// amount, kept by holding id and updated in place from every new overview.

#include "app/kit/Theme.h"
#include "model/PortfolioOverview.h"

#include <QAbstractListModel>
#include <QHash>
#include <QWidget>

#include <optional>

class QListView;

namespace quorvanta {

// The rows in the core's order, identified by holding id. A new list is applied in place: a known holding keeps
// its row and emits one ranged dataChanged over the rows whose texts changed, a new one is inserted where it
// stands, a vanished one removed, one that moved is moved; the model is never reset.
class SimpleRowsModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1 };
    enum class Kind { cash, unclassified };

    // What a row shows. The measures are taken by the list the first time it needs them, and dropped when the
    // text they measure changes.
    struct Row
    {
        qint64 id = 0;
        QString title;
        std::optional<QString> detail; // an unclassified holding's reason for having no chart
        QString amount;
        ThemeColor amountTone = ThemeColor::ink;
        QString accessibleName;
        mutable int titleWidth = -1;
        mutable int amountWidth = -1;

        bool sameTexts(const Row &other) const;
    };

    explicit SimpleRowsModel(Kind kind, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Applies the holdings; returns the number of rows whose texts changed (new rows included).
    int setHoldings(const QList<EnrichedHolding> &holdings);

    Kind kind() const { return m_kind; }
    const Row &rowAt(int row) const { return m_rows.at(row); }
    const QList<Row> &rows() const { return m_rows; }

private:
    Row rowFor(const EnrichedHolding &holding) const;

    Kind m_kind;
    QList<Row> m_rows;
};

// The section's list: exactly as tall as its rows at its width, with no scroll bar of its own (it lies in the
// page's scroll area). An unclassified row is the symbol over its reason (wrapped in a narrow page) with the value
// at the trailing edge; a cash row the banknote, the balance's name and its amount. A hairline under every row.
// Row heights are kept per width, and a text is measured once per face and width it is shown at.
class SimpleRows final : public QWidget
{
    Q_OBJECT

public:
    using Kind = SimpleRowsModel::Kind;
    explicit SimpleRows(Kind kind, QWidget *parent = nullptr);

    void setHoldings(const QList<EnrichedHolding> &holdings);
    // "title amount" per row, in order.
    QStringList rowTexts() const;
    SimpleRowsModel *model() const { return m_model; }
    QListView *view() const { return m_view; }
    // The height of a row at a width of the list.
    int rowHeight(int row, int width) const;
    // How many times a row's text was measured on one line since the list was made: a title or an amount once per
    // row while it keeps its text, a reason once whatever the rows showing it (tests).
    int measuredTexts() const { return m_measured; }
    // How many times a reason was wrapped to learn its height: once per text and width of the text column, which
    // depends on the widths the page's layout asks the list about, not on the rows (tests).
    int wrappedTexts() const { return m_wrapped; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Where a row's parts lie inside its rectangle.
    struct Geometry
    {
        QRect symbol; // cash
        QRect title;
        QRect detail; // unclassified, when the row has a reason
        QRect amount;
        QRect hairline;
    };
    Geometry geometry(const SimpleRowsModel::Row &row, const QRect &rect) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Fonts;
    // The measures of a reason text in the detail face, shared by every row showing it.
    struct DetailMeasure
    {
        int widestWord = -1;
        int oneLine = -1;
        QHash<int, int> heights; // per width of the text column
    };
    const Fonts &fonts() const;
    // The width of one line of `text`, measured into `kept` when it holds none yet.
    int keptWidth(int &kept, const QFont &font, const QString &text) const;
    int titleWidth(const SimpleRowsModel::Row &row) const;
    int amountWidth(const SimpleRowsModel::Row &row) const;
    int detailHeight(const QString &text, int width) const;
    DetailMeasure &detailMeasure(const QString &text) const;
    void forgetMeasures();
    void rowsChanged();

    SimpleRowsModel *m_model;
    QListView *m_view;
    mutable std::shared_ptr<Fonts> m_fonts;
    mutable QHash<QString, DetailMeasure> m_details;
    mutable QHash<int, int> m_totals; // the list's height per width
    mutable int m_minimumWidth = -1;
    mutable int m_measured = 0;
    mutable int m_wrapped = 0;
};

} // namespace quorvanta
