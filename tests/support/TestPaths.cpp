#include "support/TestPaths.h"

namespace quorvanta::test {

QString sourceDir()
{
    return QStringLiteral(QUORVANTA_SOURCE_DIR);
}

QString fakeCoreDir()
{
    return sourceDir() + QStringLiteral("/tests/fake_core");
}

QString fixturesDir()
{
    return sourceDir() + QStringLiteral("/tests/fixtures");
}

QString testOutputDir()
{
    return qEnvironmentVariable("QUORVANTA_TEST_OUTPUT_DIR", QStringLiteral(QUORVANTA_TEST_OUTPUT_DIR));
}

} // namespace quorvanta::test
