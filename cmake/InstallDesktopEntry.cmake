# Run by `cmake --install`: writes the desktop entry from its template, naming the binary under the prefix of this
# install. Expects QUORVANTA_DESKTOP_TEMPLATE, QUORVANTA_DESKTOP_ID, QUORVANTA_BINDIR and QUORVANTA_DATADIR.

set(binary "${CMAKE_INSTALL_PREFIX}/${QUORVANTA_BINDIR}/quorvanta")

# TryExec is a plain string value: only the backslash is escaped.
string(REPLACE "\\" "\\\\" QUORVANTA_TRYEXEC "${binary}")

# Exec is a command line: the path in double quotes with \, ", ` and $ escaped by a backslash, then escaped once
# more as a string value (every backslash doubled), and % doubled for the field codes.
string(REPLACE "\\" "\\\\" quoted "${binary}")
string(REPLACE "\"" "\\\"" quoted "${quoted}")
string(REPLACE "`" "\\`" quoted "${quoted}")
string(REPLACE "$" "\\$" quoted "${quoted}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
set(QUORVANTA_EXEC "\"${quoted}\"")

set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${QUORVANTA_DATADIR}/applications/${QUORVANTA_DESKTOP_ID}.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${QUORVANTA_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
