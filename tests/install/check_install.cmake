# cmake -DBUILD_DIR=... -DPREFIX=... -DHELP_SOURCE=... -DMODULE_DIR=... -P check_install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(entry ${PREFIX}/share/applications/com.tallmoor.Vorrabine.desktop)
set(mime ${PREFIX}/share/mime/packages/vorrabine-mime.xml)
set(expected
    ${PREFIX}/bin/vorrabine
    ${PREFIX}/bin/vorrabine-window
    ${PREFIX}/${MODULE_DIR}/vorrabine-keyring.so
    ${entry}
    ${mime}
    ${PREFIX}/share/icons/hicolor/scalable/apps/vorrabine.svg
    ${PREFIX}/share/icons/hicolor/scalable/mimetypes/application-x-vorrabine-profile.svg
    ${PREFIX}/share/vorrabine/help/index.html
    ${PREFIX}/share/vorrabine/sounds/ping.wav
    ${PREFIX}/share/man/man1/vorrabine.1.gz
    ${PREFIX}/share/man/man1/vorrabine-window.1.gz
    ${PREFIX}/share/metainfo/com.tallmoor.Vorrabine.metainfo.xml
    ${PREFIX}/share/bash-completion/completions/vorrabine
    ${PREFIX}/share/bash-completion/completions/vorrabine-window
    ${PREFIX}/share/zsh/vendor-completions/_vorrabine
    ${PREFIX}/share/doc/vorrabine/copyright
    ${PREFIX}/share/doc/vorrabine/changelog.gz)
foreach(topic RANGE 1 10)
    list(APPEND expected ${PREFIX}/share/vorrabine/help/topic-${topic}.html)
endforeach()
file(GLOB help_files RELATIVE ${HELP_SOURCE} ${HELP_SOURCE}/*)
foreach(file IN LISTS help_files)
    list(APPEND expected ${PREFIX}/share/vorrabine/help/${file})
endforeach()
foreach(file IN LISTS expected)
    if(NOT EXISTS ${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()

# The entry must name the icon and the file type that are installed beside it.
file(READ ${entry} entry_text)
if(NOT entry_text MATCHES "\nIcon=vorrabine\n" OR NOT entry_text MATCHES "\nExec=vorrabine %f\n")
    message(FATAL_ERROR "the desktop entry does not start the installed program with its icon")
endif()
file(READ ${mime} mime_text)
string(REGEX MATCH "\nMimeType=([^;\n]+);" _ "${entry_text}")
set(entry_type "${CMAKE_MATCH_1}")
string(FIND "${mime_text}" "type=\"${entry_type}\"" at)
if(entry_type STREQUAL "" OR at EQUAL -1)
    message(FATAL_ERROR "the desktop entry's file type '${entry_type}' is not the one installed")
endif()

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
    execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${entry} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT result EQUAL 0 OR out MATCHES "error")
        message(FATAL_ERROR "desktop-file-validate: ${out}")
    endif()
else()
    message(STATUS "desktop-file-validate not found; entry not validated")
endif()

find_program(XMLLINT xmllint)
if(XMLLINT)
    execute_process(COMMAND ${XMLLINT} --noout ${mime} RESULT_VARIABLE result ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "xmllint: ${out}")
    endif()
else()
    message(STATUS "xmllint not found; MIME type not checked")
endif()

# The MIME database compiler reads the type as a desktop would and writes one file per type.
find_program(UPDATE_MIME_DATABASE update-mime-database)
if(UPDATE_MIME_DATABASE)
    execute_process(COMMAND ${UPDATE_MIME_DATABASE} ${PREFIX}/share/mime
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT result EQUAL 0 OR out MATCHES "[Ee]rror|[Ww]arning"
       OR NOT EXISTS ${PREFIX}/share/mime/application/x-vorrabine-profile.xml)
        message(FATAL_ERROR "update-mime-database: ${out}")
    endif()
endif()

# The installed program finds its keyring module in its modules folder: a protected password in
# its settings makes it look for the key in the keyring (here a bus that is not there).
set(config ${PREFIX}/check-config)
file(WRITE ${config}/Tallmoor/current_user.ini
    "[Software%5CTallmoor%5CVorrabine%5CGeneral]\nSave%20Directory=${PREFIX}/check-sites\n"
    "Password=vrb1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env VORRABINE_CONFIG_HOME=${config}
        DBUS_SESSION_BUS_ADDRESS=unix:path=${PREFIX}/no-bus LD_DEBUG=files
        ${PREFIX}/bin/vorrabine -q http://127.0.0.1:1/
    OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 60)
string(FIND "${out}" "file=${PREFIX}/bin/../${MODULE_DIR}/vorrabine-keyring.so" at)
if(at EQUAL -1)
    message(FATAL_ERROR "the installed program did not load its keyring module")
endif()
