# One options target that every library, program and test links.
add_library(vorrabine_options INTERFACE)
target_compile_features(vorrabine_options INTERFACE cxx_std_20)
target_include_directories(vorrabine_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(vorrabine_options INTERFACE -Wall -Wextra -pedantic)
if(VORRABINE_WERROR)
    target_compile_options(vorrabine_options INTERFACE -Werror)
endif()
target_compile_definitions(vorrabine_options INTERFACE
    VORRABINE_VERSION="${PROJECT_VERSION}"
    VORRABINE_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    VORRABINE_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    VORRABINE_VERSION_PATCH=${PROJECT_VERSION_PATCH})
# The server asked for new releases ("host" or "host:port"); empty: never asked.
set(VORRABINE_UPDATE_SERVER "" CACHE STRING "Update server of this deployment")
target_compile_definitions(vorrabine_options INTERFACE VORRABINE_UPDATE_SERVER="${VORRABINE_UPDATE_SERVER}")
# Where the program's private modules are installed under the prefix: Debian's multiarch
# library folder (lib/x86_64-linux-gnu/vorrabine) where the system has one, else lib/vorrabine.
if(CMAKE_LIBRARY_ARCHITECTURE)
    set(VORRABINE_MODULE_DIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/vorrabine)
else()
    set(VORRABINE_MODULE_DIR lib/vorrabine)
endif()
# Relocations made read-only after start, as Debian's own builds link (lazy binding is kept:
# binding every symbol of Qt at start would slow a command-line run's start).
target_link_options(vorrabine_options INTERFACE LINKER:-z,relro)
# Each function in a section of its own, so that the linker leaves out those of the static
# libraries that a program never calls: less code for a program to map and fault in.
if(NOT VORRABINE_FUZZ)
    target_compile_options(vorrabine_options INTERFACE -ffunction-sections -fdata-sections)
    target_link_options(vorrabine_options INTERFACE LINKER:--gc-sections)
endif()
if(VORRABINE_SANITIZE)
    target_compile_options(vorrabine_options INTERFACE -fsanitize=${VORRABINE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(vorrabine_options INTERFACE -fsanitize=${VORRABINE_SANITIZE})
endif()
if(VORRABINE_FUZZ)
    # Engine code carries coverage for libFuzzer; the fuzz targets add the driver.
    # Undefined behaviour stops the run, so that the fuzzer keeps the input that caused it.
    target_compile_options(vorrabine_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
        -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(vorrabine_options INTERFACE -fsanitize=address,undefined)
endif()

# vorrabine_engine_library(NAME [PLATFORM] LIBS... [PRIVATE_LIBS...]) builds every .cpp of
# the current folder (not its subfolders) into one static library. Only the PLATFORM
# library may link Qt; the configure-time check holds every other one to that.
function(vorrabine_engine_library name)
    cmake_parse_arguments(ARG "PLATFORM" "" "LIBS;PRIVATE_LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        # A folder whose first file has not been written yet still links.
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE vorrabine_options ${ARG_LIBS} ${ARG_PRIVATE_LIBS})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC vorrabine_options ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    if(NOT ARG_PLATFORM)
        set_property(GLOBAL APPEND PROPERTY VORRABINE_ENGINE_LIBRARIES ${name})
    endif()
endfunction()

# vorrabine_widget_library(NAME LIBS...) builds every .cpp of the current folder into one
# static library of windows, with moc.
function(vorrabine_widget_library name)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE vorrabine_options ${ARGN} Qt6::Widgets)
        return()
    endif()
    add_library(${name} STATIC ${sources})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PUBLIC vorrabine_options ${ARGN} Qt6::Widgets)
endfunction()
