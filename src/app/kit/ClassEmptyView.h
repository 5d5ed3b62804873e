#pragma once

#include "app/kit/AssetClassTab.h"

#include <QWidget>

class QLabel;

namespace quorvanta {

// The empty state of the Equities or Cash tab: the tab's symbol, a title and what to connect.
class ClassEmptyView final : public QWidget
{
    Q_OBJECT

public:
    explicit ClassEmptyView(AssetClassTab tab, QWidget *parent = nullptr);

    static QString title(AssetClassTab tab);
    static QString message(AssetClassTab tab);
    AssetClassTab tab() const { return m_tab; }
    QLabel *titleLabel() const { return m_title; }

private:
    AssetClassTab m_tab;
    QLabel *m_title;
};

} // namespace quorvanta
