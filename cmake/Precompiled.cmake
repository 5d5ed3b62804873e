# Precompiled headers for the heavy outside headers (Qt, QCoro, GoogleTest), set by quorvanta_library and
# quorvanta_test_suite, so every library and test binary added later gets them without a line of its own.
#
# With g++ one precompiled header per kind is built once, by a small donor target, and reused by every target
# of that kind (REUSE_FROM). gcc uses a reused header only where the flags agree: Qt gives every target -fPIC,
# one build folder has one set of sanitizer and debug flags, and the donor defines only macros all its users
# define too (a macro the headers test, such as _REENTRANT from -pthread, must match). QtTest stays out: its
# headers test QT_TESTCASE_SOURCEDIR, which Qt gives every target its own value of. -Winvalid-pch reports a
# header gcc had to skip, and the target then compiles the headers as text. Clang rejects a precompiled header
# made with other -D options outright, so clang builds never use them.
#
# Off by default: in the sanitizer build the headers come to 150-190 MB, and loading one costs a compile about
# as much time as it saves (measured per file with g++ 12), so the build is no faster.
option(QUORVANTA_PCH "Precompile the Qt, QCoro and GoogleTest headers (g++ builds)" OFF)

set(QUORVANTA_PCH_CORE_HEADERS
    <algorithm> <chrono> <cmath> <expected> <functional> <memory> <optional> <utility> <vector>
    <QtCore/QByteArray> <QtCore/QCoreApplication> <QtCore/QDateTime> <QtCore/QDir> <QtCore/QFile>
    <QtCore/QFileInfo> <QtCore/QHash> <QtCore/QJsonArray> <QtCore/QJsonDocument> <QtCore/QJsonObject>
    <QtCore/QList> <QtCore/QMap> <QtCore/QObject> <QtCore/QPointer> <QtCore/QRegularExpression> <QtCore/QSet>
    <QtCore/QSettings> <QtCore/QString> <QtCore/QStringList> <QtCore/QTimer> <QtCore/QUrl> <QtCore/QUuid>
    <QtCore/QVariant>
    <QtNetwork/QNetworkAccessManager> <QtNetwork/QNetworkReply> <QtNetwork/QNetworkRequest>
    <QtNetwork/QTcpSocket>
    <QCoro/QCoroTask> <QCoro/QCoroTimer> <QCoro/QCoroSignal> <QCoro/QCoroNetworkReply>)
set(QUORVANTA_PCH_WIDGETS_HEADERS
    <QtGui/QColor> <QtGui/QPainter> <QtGui/QPainterPath>
    <QtWidgets/QApplication> <QtWidgets/QHBoxLayout> <QtWidgets/QLabel> <QtWidgets/QLineEdit>
    <QtWidgets/QPushButton> <QtWidgets/QScrollArea> <QtWidgets/QVBoxLayout> <QtWidgets/QWidget>)
set(QUORVANTA_PCH_TEST_HEADERS <gtest/gtest.h> <gmock/gmock.h>)

# The donor of one kind: lib, widgets, test, test_widgets. It carries only the macros every target of its kind
# defines as well (gcc skips a header made with a macro the target lacks), and hands the include folders of the
# precompiled modules to its users, so a target that cannot use the header still compiles it as text.
function(quorvanta_pch_donor kind)
    set(donor quorvanta_pch_${kind})
    if(TARGET ${donor})
        return()
    endif()
    set(headers ${QUORVANTA_PCH_CORE_HEADERS})
    set(modules Qt6::Core Qt6::Network QCoro6::Core QCoro6::Network)
    if(kind MATCHES "widgets")
        list(APPEND headers ${QUORVANTA_PCH_WIDGETS_HEADERS})
        list(APPEND modules Qt6::Gui Qt6::Widgets)
    endif()
    add_library(${donor}_includes INTERFACE)
    foreach(module IN LISTS modules)
        target_include_directories(${donor}_includes SYSTEM INTERFACE
            "$<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>")
    endforeach()

    set(source "${PROJECT_BINARY_DIR}/precompiled/${kind}.cpp")
    file(CONFIGURE OUTPUT "${source}" CONTENT "// Only the precompiled header of this target is used.\n")
    add_library(${donor} STATIC "${source}")
    set_target_properties(${donor} PROPERTIES AUTOMOC OFF)
    target_compile_options(${donor} PRIVATE ${QUORVANTA_WARNINGS} -pthread)
    target_compile_definitions(${donor} PRIVATE QT_NO_KEYWORDS)
    target_link_libraries(${donor} PRIVATE Qt6::Core ${donor}_includes)
    if(kind MATCHES "^test")
        list(APPEND headers ${QUORVANTA_PCH_TEST_HEADERS})
        target_link_libraries(${donor} PRIVATE GTest::gmock)
        # The test targets' own optimization level, which gcc requires of a precompiled header too.
        target_compile_options(${donor} PRIVATE ${QUORVANTA_TEST_CODE_OPTIONS})
    endif()
    target_precompile_headers(${donor} PRIVATE ${headers})
endfunction()

# quorvanta_precompiled_headers(<target> <kind>)
function(quorvanta_precompiled_headers target kind)
    if(NOT QUORVANTA_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        return()
    endif()
    quorvanta_pch_donor(${kind})
    target_precompile_headers(${target} REUSE_FROM quorvanta_pch_${kind})
    target_link_libraries(${target} PRIVATE quorvanta_pch_${kind}_includes)
    # -pthread (from libsecret's flags in the layers above the platform) defines _REENTRANT, which the C and
    # C++ headers test: every user of a precompiled header and its donor have it.
    target_compile_options(${target} PRIVATE -Winvalid-pch -pthread)
endfunction()
