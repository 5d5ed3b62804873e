#pragma once

// The main of a benchmark that builds widgets: an offscreen Qt application, then Google Benchmark.

#include <QApplication>

#include <benchmark/benchmark.h>

namespace quorvanta::bench {

inline int runWidgetBenchmarks(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace quorvanta::bench
