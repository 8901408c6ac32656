# Run by CPack on the staged files: a package whose AppStream screenshot is missing is not built.
# Each package is staged in a folder named after its part.
if(NOT EXISTS ${CPACK_TEMPORARY_DIRECTORY}/vorrabine/usr/share/vorrabine/screenshots/main-window.png)
    message(FATAL_ERROR "the main window's screenshot is missing: build the target main_window_screenshot first (tools/package does)")
endif()
