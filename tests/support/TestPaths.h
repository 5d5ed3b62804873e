#pragma once

#include <QString>

// Where the tests find the source tree and write their pictures. Only TestPaths.cpp knows the build's folders, so
// every other test file compiles the same in any clone and the compile cache serves a fresh clone too.
namespace quorvanta::test {

QString sourceDir();
QString fakeCoreDir();
QString fixturesDir();
// The system's Python interpreter itself (/usr/bin/python3, else the first python3 on PATH): never a wrapper
// script such as a version manager's shim, which adds variables of its own and costs a dozen processes per start.
// Empty when there is none.
QString systemPython();
// QUORVANTA_TEST_OUTPUT_DIR from the environment when set, else the build's test-output folder.
QString testOutputDir();

} // namespace quorvanta::test
