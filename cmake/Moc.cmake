# moc reads every header a header includes, to learn the macros and the registered types declared there, and
# AUTOMOC hands it every include folder of the target, the compiler's own among them. So each header's moc went
# through the whole standard library (and glib's, and the other C libraries') too: about two seconds per header,
# a third of it in the kernel, over 300 CPU-s for a build of the whole tree. moc needs our headers and Qt's (a
# type Qt registers changes what moc writes, QDBusVariant for one), never the C and C++ libraries': AUTOMOC runs
# moc through a small wrapper that passes on only the include folders of this project and of Qt. The moc output
# is the same byte for byte as with every folder.

# quorvanta_automoc_own_includes(): after every target is defined, points each AUTOMOC target at the wrapper.
function(quorvanta_automoc_own_includes)
    get_target_property(moc Qt6::moc LOCATION)
    # Qt's header root: the parent of QtCore/ among QtCore's include folders.
    get_target_property(core_includes Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
    set(qt_headers "")
    foreach(folder IN LISTS core_includes)
        if(folder MATCHES "^(.+)/QtCore$")
            set(qt_headers "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    if(NOT moc OR NOT qt_headers)
        return()
    endif()
    set(wrapper "${PROJECT_BINARY_DIR}/moc-own-includes")
    file(CONFIGURE OUTPUT "${wrapper}.in" @ONLY CONTENT [=[#!/bin/sh
# Runs moc with only the include folders of this project and of Qt (see cmake/Moc.cmake).
for arg in "$@"; do
    shift
    case "$arg" in
        -I"@PROJECT_SOURCE_DIR@"/*|-I"@PROJECT_SOURCE_DIR@"|-I"@PROJECT_BINARY_DIR@"/*) set -- "$@" "$arg" ;;
        -I"@qt_headers@"|-I"@qt_headers@"/*|-I*/qt6/mkspecs/*) set -- "$@" "$arg" ;;
        -I*) ;;
        *) set -- "$@" "$arg" ;;
    esac
done
exec "@moc@" "$@"
]=])
    file(COPY_FILE "${wrapper}.in" "${wrapper}" ONLY_IF_DIFFERENT)
    file(CHMOD "${wrapper}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
         WORLD_READ WORLD_EXECUTE)
    set(folders "${PROJECT_SOURCE_DIR}")
    while(folders)
        list(POP_FRONT folders folder)
        get_property(sub DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${sub})
        get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY")
                get_target_property(automoc ${target} AUTOMOC)
                if(automoc)
                    set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE "${wrapper}")
                endif()
            endif()
        endforeach()
    endwhile()
endfunction()
