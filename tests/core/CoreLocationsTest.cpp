/*
 * Checks how the core's runtime folder, data folder and Python interpreter are chosen, and how an
 * unusable repo setting is told. The answers depend both on the Inputs given and on what exists on
 * disk, so each case builds a fresh Tree, takes its inputs(), arranges files and fields, and only
 * then asks CoreLocations. Expected paths are built from the same Tree, which keeps the real home
 * folder and installed interpreters out of the results. dataDir() may also change the disk, by
 * moving an older folder or copying an .env file, so its tests look at the files left behind as
 * well as at the path returned.
 */
#include "core/CoreLocations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <sys/stat.h>

using namespace quorvanta;

namespace {

// A scratch file system: everything the rules look at lives under one temporary folder.
class Tree
{
public:
    // cleanPath() works on the text alone and resolves ".." without looking at the disk, so a path
    // that does not exist can be compared as a string too.
    QString path(const QString &relative) const { return QDir::cleanPath(m_dir.path() + "/" + relative); }
    // Makes the missing parent folders first, since opening a file does not. An existing file is
    // emptied before the content is written, and the file is closed on return, so a caller can
    // read it at once.
    QString touch(const QString &relative, const QByteArray &content = {}) const
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return file;
    }
    // Gives the path back so that a case can create a folder and assign it in one step. A folder
    // that already exists is left as it is.
    QString mkdir(const QString &relative) const
    {
        QDir().mkpath(path(relative));
        return path(relative);
    }
    // Leaves executableDir, repo and dataDirectory unset, for the cases to fill in. The
    // interpreter candidates are named but not created, so none is found until a test touches it;
    // their order is the order of preference.
    CoreLocations::Inputs inputs() const
    {
        CoreLocations::Inputs in;
        in.currentDir = mkdir("cwd");
        in.dataHome = mkdir("home/.local/share");
        in.interpreterCandidates = {path("usr/local/bin/python3.12"), path("usr/bin/python3.12")};
        return in;
    }

private:
    // Removes the folder with its content when the Tree goes, so no case sees the files of
    // another.
    QTemporaryDir m_dir;
};

// The mask keeps the set-id and sticky bits besides the usual nine, so a stray one fails a
// comparison. When stat() fails the zeroed struct gives 0, which matches none of the modes
// expected here.
unsigned permissions(const QString &path)
{
    struct stat info{};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

} // namespace

TEST(CoreLocations, RuntimeRootRules)
{
    struct Case
    {
        const char *name;
        // Runs after inputs(), so it can replace the defaults as well as add files.
        std::function<void(const Tree &, CoreLocations::Inputs &)> arrange;
        const char *expected; // relative to the tree
    };
    // The order of precedence is the bundled runtime, then the repo setting, then a package at or
    // above the executable's folder, and last the current directory. A repo is taken even without
    // a package in it; repoProblem() is what tells of that.
    const Case cases[] = {
        {"bundled runtime wins over the environment",
         [](const Tree &t, auto &in) {
             // The bundle is found from the executable's folder: app/bin leads to
             // app/share/quorvanta/runtime. The repo set below has to lose against it.
             in.executableDir = t.mkdir("app/bin");
             t.mkdir("app/share/quorvanta/runtime/quorvanta");
             in.repo = t.mkdir("repo");
         },
         "app/share/quorvanta/runtime"},
        {"QUORVANTA_REPO without a package", [](const Tree &t, auto &in) { in.repo = t.mkdir("empty"); }, "empty"},
        {"QUORVANTA_REPO relative to the current directory",
         [](const Tree &, auto &in) { in.repo = QStringLiteral("../rel"); }, "rel"},
        {"QUORVANTA_REPO empty is the current directory", [](const Tree &, auto &in) { in.repo = QString(); }, "cwd"},
        {"no executable location", [](const Tree &, auto &) {}, "cwd"},
        {"package beside the executable",
         [](const Tree &t, auto &in) {
             in.executableDir = t.mkdir("dev/bin");
             t.touch("dev/bin/quorvanta/__init__.py");
         },
         "dev/bin"},
        {"package at the seventh ancestor",
         [](const Tree &t, auto &in) {
             // Going up from the folder 7, the first ancestor is 6 and the seventh is r, the last
             // one searched.
             in.executableDir = t.mkdir("r/1/2/3/4/5/6/7");
             t.touch("r/quorvanta/__init__.py");
         },
         "r"},
        {"package at the eighth ancestor is not found",
         [](const Tree &t, auto &in) {
             // One level deeper, r is the eighth ancestor. The search ends at folder 1 and the
             // current directory is used.
             in.executableDir = t.mkdir("r/1/2/3/4/5/6/7/8");
             t.touch("r/quorvanta/__init__.py");
         },
         "cwd"},
        {"a folder named quorvanta without __init__.py is no package",
         [](const Tree &t, auto &in) {
             in.executableDir = t.mkdir("x/bin");
             t.mkdir("x/quorvanta");
         },
         "cwd"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        auto in = tree.inputs();
        // Has to come before the question below, which looks at the disk as it is at that moment.
        c.arrange(tree, in);
        EXPECT_EQ(CoreLocations::runtimeRoot(in), tree.path(c.expected));
    }
}

TEST(CoreLocations, AnUnusableRepoIsNamedWithItsFolder)
{
    struct Case
    {
        const char *name;
        std::function<void(const Tree &, CoreLocations::Inputs &)> arrange;
        // A null folder marks a setting that is in order or not looked at; the loop then expects
        // no problem and skips the checks of the message.
        const char *folder; // relative to the tree; null: no problem
        const char *says;
    };
    const Case cases[] = {
        {"not set", [](const Tree &, auto &) {}, nullptr, nullptr},
        {"a folder with the package",
         [](const Tree &t, auto &in) {
             t.touch("core/quorvanta/__init__.py");
             in.repo = t.path("core");
         },
         nullptr, nullptr},
        {"a folder that does not exist", [](const Tree &t, auto &in) { in.repo = t.path("nowhere"); }, "nowhere",
         "which is not an existing folder"},
        {"a file, not a folder", [](const Tree &t, auto &in) { in.repo = t.touch("plain"); }, "plain",
         "which is not an existing folder"},
        {"a folder without the package", [](const Tree &t, auto &in) { in.repo = t.mkdir("empty"); }, "empty",
         "does not hold the core's quorvanta package"},
        {"a quorvanta folder that is no package",
         [](const Tree &t, auto &in) {
             t.mkdir("half/quorvanta");
             in.repo = t.path("half");
         },
         "half", "does not hold the core's quorvanta package"},
        {"relative to the current directory", [](const Tree &, auto &in) { in.repo = QStringLiteral("../gone"); },
         "gone", "which is not an existing folder"},
        {"a bundled runtime makes the variable irrelevant",
         [](const Tree &t, auto &in) {
             in.executableDir = t.mkdir("app/bin");
             t.mkdir("app/share/quorvanta/runtime/quorvanta");
             // The folder does not exist and would be a problem by itself, but with a bundled
             // runtime the setting is not used and so not complained about.
             in.repo = t.path("nowhere");
         },
         nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        auto in = tree.inputs();
        c.arrange(tree, in);
        const auto problem = CoreLocations::repoProblem(in);
        if (!c.folder) {
            EXPECT_FALSE(problem) << problem->toStdString();
            continue;
        }
        // Stops the test before the empty optional would be read below. It leaves the whole test,
        // so the cases after it are not run.
        ASSERT_TRUE(problem);
        // The comma after the folder makes the match cover the whole path: a message naming a
        // folder further down would otherwise pass as well.
        EXPECT_TRUE(problem->startsWith("QUORVANTA_REPO points at " + tree.path(c.folder) + ", "))
            << problem->toStdString();
        EXPECT_TRUE(problem->contains(c.says)) << problem->toStdString();
        EXPECT_FALSE(problem->contains("Python")) << "not reported as a missing interpreter";
    }
}

// The steps build on one another in the same tree, so each answer shows what the last addition
// changed.
TEST(CoreLocations, RuntimeInBundleNeedsTheSharedRuntimeFolder)
{
    Tree tree;
    auto in = tree.inputs();
    EXPECT_FALSE(CoreLocations::runtimeInBundle(in)); // no executable location
    in.executableDir = tree.mkdir("app/bin");
    EXPECT_FALSE(CoreLocations::runtimeInBundle(in));
    tree.mkdir("app/share/quorvanta/runtime");
    EXPECT_FALSE(CoreLocations::runtimeInBundle(in));
    // A plain file is made here, not a folder: the entry's existence is enough for the check.
    tree.touch("app/share/quorvanta/runtime/quorvanta");
    EXPECT_TRUE(CoreLocations::runtimeInBundle(in));
}

TEST(CoreLocations, DataDirRules)
{
    {
        SCOPED_TRACE("QUORVANTA_DATA_DIR");
        Tree tree;
        auto in = tree.inputs();
        in.dataDirectory = tree.path("custom");
        EXPECT_EQ(CoreLocations::dataDir(in), tree.path("custom"));
        EXPECT_FALSE(QFileInfo::exists(tree.path("custom"))); // not created here
    }
    {
        SCOPED_TRACE("empty QUORVANTA_DATA_DIR is ignored; development layout");
        Tree tree;
        auto in = tree.inputs();
        in.dataDirectory = QString();
        // The last part of the repo's path ends the data folder's name: src/repo gives
        // Quorvanta-Dev-repo. Checkouts in folders of different names thus have separate data.
        in.repo = tree.mkdir("src/repo");
        EXPECT_EQ(CoreLocations::dataDir(in), tree.path("home/.local/share/Quorvanta-Dev-repo"));
    }
    {
        SCOPED_TRACE("bundled");
        Tree tree;
        auto in = tree.inputs();
        in.executableDir = tree.mkdir("app/bin");
        tree.mkdir("app/share/quorvanta/runtime/quorvanta");
        EXPECT_EQ(CoreLocations::dataDir(in), tree.path("home/.local/share/Quorvanta"));
    }
}

TEST(CoreLocations, OlderDevelopmentFolderMovesOnlyWhenTheNewOneIsMissing)
{
    for (const bool newExists : {false, true}) {
        SCOPED_TRACE(newExists ? "both exist" : "only the old one");
        Tree tree;
        auto in = tree.inputs();
        in.repo = tree.mkdir("repo");
        // The marker tells a moved folder from one newly created under the new name.
        tree.touch("home/.local/share/Quorvanta-Dev/marker");
        if (newExists)
            tree.mkdir("home/.local/share/Quorvanta-Dev-repo");
        const QString data = CoreLocations::dataDir(in);
        // When both folders exist, nothing is merged or deleted: the marker stays in the old
        // folder, and the new one is used without it.
        EXPECT_EQ(QFileInfo::exists(data + "/marker"), !newExists);
        EXPECT_EQ(QFileInfo::exists(tree.path("home/.local/share/Quorvanta-Dev")), newExists);
    }
}

TEST(CoreLocations, DevelopmentDataDirIsSeededWithThePackagedEnvFile)
{
    {
        SCOPED_TRACE("seeded");
        Tree tree;
        auto in = tree.inputs();
        in.repo = tree.mkdir("repo");
        tree.touch("home/.local/share/Quorvanta/.env", "A=1\n");
        const QString data = CoreLocations::dataDir(in);
        QFile env(data + "/.env");
        ASSERT_TRUE(env.open(QIODevice::ReadOnly));
        EXPECT_EQ(env.readAll(), "A=1\n");
        // The source file was made with default permissions, so the 0600 is set for the copy and
        // not taken over from the source.
        EXPECT_EQ(permissions(data + "/.env"), 0600u);
        EXPECT_EQ(permissions(data), 0700u);
    }
    {
        SCOPED_TRACE("an existing .env stays");
        Tree tree;
        auto in = tree.inputs();
        in.repo = tree.mkdir("repo");
        tree.touch("home/.local/share/Quorvanta/.env", "A=1\n");
        tree.touch("home/.local/share/Quorvanta-Dev-repo/.env", "B=2\n");
        const QString data = CoreLocations::dataDir(in);
        QFile env(data + "/.env");
        ASSERT_TRUE(env.open(QIODevice::ReadOnly));
        EXPECT_EQ(env.readAll(), "B=2\n");
    }
    {
        SCOPED_TRACE("nothing to seed from: the folder is not created");
        Tree tree;
        auto in = tree.inputs();
        in.repo = tree.mkdir("repo");
        // Asking for the path creates no folder by itself; it came into being above because there
        // was a file to copy.
        EXPECT_FALSE(QFileInfo::exists(CoreLocations::dataDir(in)));
    }
}

TEST(CoreLocations, PythonExecutableRules)
{
    struct Case
    {
        const char *name;
        bool sitePackages;
        QStringList present; // candidates that exist, relative to the tree
        const char *expected;
    };
    // Candidates count only when the root holds site-packages. The fallback in .venv is returned
    // without being created here, so a caller cannot take the path as proof that an interpreter
    // exists.
    const Case cases[] = {
        {"no site-packages ignores the candidates", false, {"usr/local/bin/python3.12"}, "repo/.venv/bin/python"},
        {"first candidate", true, {"usr/local/bin/python3.12", "usr/bin/python3.12"}, "usr/local/bin/python3.12"},
        {"second candidate", true, {"usr/bin/python3.12"}, "usr/bin/python3.12"},
        {"none present", true, {}, "repo/.venv/bin/python"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        auto in = tree.inputs();
        in.repo = tree.mkdir("repo");
        if (c.sitePackages)
            tree.mkdir("repo/site-packages");
        for (const QString &file : c.present)
            tree.touch(file);
        EXPECT_EQ(CoreLocations::pythonExecutable(in), tree.path(c.expected));
    }
}

TEST(CoreLocations, MakeDirectoriesSetsPermissionsOnWhatItCreates)
{
    Tree tree;
    // The mode is set by hand because the umask decides what mkdir() gives; 0755 differs from the
    // 0700 asked for below, so a change to the existing folder would show.
    const QString existing = tree.mkdir("a");
    ::chmod(QFile::encodeName(existing).constData(), 0755);
    // Two levels are missing, and both get the mode, not just the last. A parent left with default
    // permissions could be entered by other users.
    ASSERT_TRUE(CoreLocations::makeDirectories(tree.path("a/b/c"), 0700));
    EXPECT_EQ(permissions(existing), 0755u);
    EXPECT_EQ(permissions(tree.path("a/b")), 0700u);
    EXPECT_EQ(permissions(tree.path("a/b/c")), 0700u);
    EXPECT_TRUE(CoreLocations::makeDirectories(tree.path("a/b/c"), 0700)); // already there

    // A plain file in the place of a parent cannot be passed through, and the error is the
    // system's own text for it.
    tree.touch("file");
    const auto failed = CoreLocations::makeDirectories(tree.path("file/sub"), 0700);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Not a directory");
}
