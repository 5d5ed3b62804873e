#pragma once

// The dossier page against the fake core playing the demo's dossiers: RELIANCE (not started, runs its nine
// stages turn by turn), TCS (paused at the pre-mortem, two data requests) and INFY (closed with a verdict).

#include "state/StateFixture.h"
#include "support/Eventually.h"

#include "pages/dossier/DossierDetailView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <memory>

namespace quorvanta::test {

class DossierPageFixture : public StateFixture
{
protected:
    void TearDown() override
    {
        // Requests still on their way (a last reload after a stop) land before the page and the state go; a
        // test that leaves a call hanging on purpose is not held up past the limit.
        (void)controlCalls.awaitQuiet(5000);
        page.reset();
        StateFixture::TearDown();
    }

    // The state, then the fake core with the demo on, its client handed to the state.
    bool startDemoCore()
    {
        if (!state)
            makeState();
        QFile flag(core.runtimeRoot() + QStringLiteral("/demo-core.flag"));
        if (!flag.open(QIODevice::WriteOnly))
            return false;
        flag.close();
        return handCoreClient();
    }

    DossierDetailView &openPage(const QString &subject, QSize size = QSize(820, 680),
                                DossierDetailView::Options options = {})
    {
        options.runWatchInterval = std::chrono::milliseconds(150);
        page = std::make_unique<DossierDetailView>(*state, subject, options);
        page->resize(size);
        page->show();
        return *page;
    }

    // Waits until the page shows its dossier (or its load error).
    bool waitLoaded()
    {
        const bool settled = eventually([&] { return page->detail() || page->pageState().loadError; });
        if (page->pageState().loadError)
            ADD_FAILURE() << "load failed: " << page->pageState().loadError->toStdString();
        return settled && eventually([&] { return shown(QStringLiteral("dossier.content")) != nullptr; });
    }

    // The shown child of that name (rows that were replaced are hidden before they go).
    template<typename T = QWidget>
    T *shown(const QString &name) const
    {
        for (T *w : page->findChildren<T *>(name)) {
            if (w->isVisibleTo(page.get()))
                return w;
        }
        return nullptr;
    }

    QString shownText(const QString &name) const
    {
        QLabel *label = shown<QLabel>(name);
        return label ? label->text() : QString();
    }

    bool waitShown(const QString &name) const
    {
        return eventually([&] { return shown(name) != nullptr; });
    }

    // Clicks the shown button of that name. A row made anew shows its buttons a turn of the loop later, so the
    // button is waited for.
    void click(const QString &name)
    {
        QAbstractButton *button = nullptr;
        (void)eventually([&] { return (button = shown<QAbstractButton>(name)) != nullptr; });
        ASSERT_NE(button, nullptr) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        button->click();
    }

    std::unique_ptr<DossierDetailView> page;
};

} // namespace quorvanta::test
