# Shared build helpers. Every library of ours lives in src/<folder>/ and is included as <folder/Type.h>.

set(QUORVANTA_WARNINGS -Wall -Wextra -Wpedantic)
# libstdc++ 12's std::stable_sort calls the library's own get_temporary_buffer, which the library marks deprecated;
# clang reports that inside the library's header for every sort of ours (g++ does not). The g++ builds, which
# compile every library, still report a deprecated call of our own.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    list(APPEND QUORVANTA_WARNINGS -Wno-deprecated-declarations)
endif()
# A batch includes its sources, so the compiler would take their file-local types for a header's and warn.
if(QUORVANTA_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(QUORVANTA_LIBRARY_WARNINGS ${QUORVANTA_WARNINGS} -Wno-subobject-linkage)
else()
    set(QUORVANTA_LIBRARY_WARNINGS ${QUORVANTA_WARNINGS})
endif()

include("${CMAKE_CURRENT_LIST_DIR}/Precompiled.cmake")

# The test code itself (fixtures, test bodies, GoogleTest's and GMock's templates) compiles at -O1 in an optimized
# build, while the product libraries keep the build type's level: -O3 makes the coroutine-heavy test batches
# compile up to 60 % longer than -O1 (the state suite's first batch) and gains a test nothing. (A header's inline code that a test file instantiates
# too may link from the test's -O1 copy; the libraries' own code is all at the build type's level.) The option
# follows the build type's flags on the command line, so it wins; debug builds keep their -O0.
set(QUORVANTA_TEST_CODE_OPTIONS "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>")

# quorvanta_library(<folder> [LINK libs...] [EXCLUDE_DIRS dirs...])
# Builds every .cpp of src/<folder>/ (except the listed subfolders) into the static library quorvanta_<folder>.
function(quorvanta_library folder)
    cmake_parse_arguments(ARG "" "" "LINK;EXCLUDE_DIRS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    foreach(dir IN LISTS ARG_EXCLUDE_DIRS)
        list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${dir}/")
    endforeach()
    set(target quorvanta_${folder})
    string(REPLACE "/" "_" target "${target}")
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_compile_options(${target} PRIVATE ${QUORVANTA_LIBRARY_WARNINGS})
    target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS)
    target_link_libraries(${target} PUBLIC ${ARG_LINK})
    # Library sources keep their file-local names apart, so they can be compiled in batches (a constant two
    # files need lives in a header of the library, not in each file). Each source ends by including its
    # header's moc output (#include "moc_Foo.cpp"): otherwise moc's code compiles in one more file per target,
    # which parses the heavy headers once again.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ${QUORVANTA_UNITY} UNITY_BUILD_BATCH_SIZE 16)
    if(ARG_LINK MATCHES "Qt6::Widgets|quorvanta_app_|quorvanta_pages_")
        quorvanta_precompiled_headers(${target} widgets)
    else()
        quorvanta_precompiled_headers(${target} lib)
    endif()
endfunction()

# quorvanta_test_suite(<name> [WIDGETS] [SHARDS n] [ALONE files...] LINK libs...)
# One GoogleTest binary from every .cpp in the calling folder, with the shared test main. Like library sources,
# test files are compiled in batches, so file-local names (helpers in an anonymous namespace, constants, using
# declarations) must differ across the files of one folder; a file that cannot share a batch is listed as ALONE.
function(quorvanta_test_suite name)
    cmake_parse_arguments(ARG "WIDGETS" "SHARDS" "LINK;ALONE" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    add_executable(${name} ${sources})
    target_compile_options(${name} PRIVATE ${QUORVANTA_LIBRARY_WARNINGS} ${QUORVANTA_TEST_CODE_OPTIONS})
    # GoogleTest first in every batch: a file's `using namespace quorvanta;` would otherwise make gmock's own
    # references to `testing` ambiguous with quorvanta::testing in the files after it.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ${QUORVANTA_UNITY} UNITY_BUILD_BATCH_SIZE 16
        UNITY_BUILD_CODE_BEFORE_INCLUDE "#include <gmock/gmock.h>")
    if(ARG_ALONE)
        list(TRANSFORM ARG_ALONE PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
        set_source_files_properties(${ARG_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
    if(ARG_WIDGETS)
        target_link_libraries(${name} PRIVATE quorvanta_test_main_widgets)
        quorvanta_precompiled_headers(${name} test_widgets)
    else()
        target_link_libraries(${name} PRIVATE quorvanta_test_main)
        quorvanta_precompiled_headers(${name} test)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LINK})
    # ctest runs each suite in shards (GoogleTest's own sharding), each shard one process: starting a sanitized Qt
    # process per test case cost more than most tests themselves. A failing shard prints its failed tests by name;
    # run the binary with --gtest_filter to repeat one.
    if(NOT ARG_SHARDS)
        set(ARG_SHARDS 4)
    endif()
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(shard RANGE ${last})
        add_test(NAME ${name}.shard${shard} COMMAND ${name} --gtest_brief=1)
        set_tests_properties(${name}.shard${shard} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}"
            TIMEOUT 1200)
    endforeach()
endfunction()
