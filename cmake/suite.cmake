# Helpers shared by every folder of the tree.

set(SUITE_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
set(SUITE_TEST_DIR ${CMAKE_BINARY_DIR}/tests)
set(SUITE_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)
set(SUITE_SOURCE_DIR ${CMAKE_SOURCE_DIR})

add_compile_options(-Wall -Wextra)
add_compile_definitions(SUITE_BIN_DIR="${SUITE_BIN_DIR}"
                        SUITE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                        SUITE_BUILD_DIR="${CMAKE_BINARY_DIR}")

if(SUITE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
if(SUITE_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    add_custom_target(fuzzers)
endif()

# add_program(NAME [X_TOOLKIT] SOURCES files... LIBS libs...)
# One executable of the suite, built into build/bin under its own name.
# X_TOOLKIT: built on Xt; the sanitizers leave the toolkits' own records alone.
function(add_program name)
    cmake_parse_arguments(P "X_TOOLKIT" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${P_SOURCES})
    if(P_X_TOOLKIT)
        target_sources(${name} PRIVATE ${SUITE_SOURCE_DIR}/cmake/toolkit_leaks.cc)
    endif()
    target_link_libraries(${name} PRIVATE ${P_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SUITE_BIN_DIR})
    install(TARGETS ${name} RUNTIME DESTINATION bin)
endfunction()

# add_unit_test(NAME SOURCES files... LIBS libs... [LABELS l...] [NO_DISCOVER] [X_TOOLKIT])
# A GoogleTest executable; each case becomes its own CTest entry.
function(add_unit_test name)
    cmake_parse_arguments(T "NO_DISCOVER;X_TOOLKIT" "TIMEOUT" "SOURCES;LIBS;LABELS;DEPENDS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    if(T_X_TOOLKIT)
        target_sources(${name} PRIVATE ${SUITE_SOURCE_DIR}/cmake/toolkit_leaks.cc)
    endif()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SUITE_TEST_DIR})
    if(T_DEPENDS)
        add_dependencies(${name} ${T_DEPENDS})
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    if(T_NO_DISCOVER)
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
            PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
    endif()
endfunction()

# add_fuzz_target(NAME SOURCES files... LIBS libs... [SEEDS dir])
# With SUITE_FUZZ: a libFuzzer binary in build-fuzz/fuzz. Otherwise the same
# entry point is linked with a replay driver and run over its seeds as a test,
# so every ordinary build keeps the fuzz code compiling and its seeds passing.
function(add_fuzz_target name)
    cmake_parse_arguments(F "" "SEEDS" "SOURCES;LIBS" ${ARGN})
    if(SUITE_FUZZ)
        add_executable(${name} ${F_SOURCES})
        target_link_libraries(${name} PRIVATE ${F_LIBS})
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SUITE_FUZZ_DIR})
        add_dependencies(fuzzers ${name})
        if(F_SEEDS)
            file(WRITE ${SUITE_FUZZ_DIR}/${name}.seeds ${F_SEEDS})
        endif()
    else()
        add_executable(${name}_replay ${F_SOURCES} ${CMAKE_SOURCE_DIR}/testing/fuzz/replay_main.cc)
        target_link_libraries(${name}_replay PRIVATE ${F_LIBS})
        set_target_properties(${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SUITE_TEST_DIR})
        if(F_SEEDS)
            add_test(NAME ${name}_replay COMMAND ${name}_replay ${F_SEEDS})
        else()
            add_test(NAME ${name}_replay COMMAND ${name}_replay)
        endif()
    endif()
endfunction()

# add_uid(NAME SOURCES x.uil...)
# Compiles each UIL source into build/share/uid/<x>.uid, where programs find
# it through UIDPATH=<build>/share/uid/%U. A uil error fails the build.
find_program(SUITE_UIL uil)
set(SUITE_UID_DIR ${CMAKE_BINARY_DIR}/share/uid)
set(SUITE_UIL_INCLUDE /usr/include/uil CACHE PATH "Motif's UIL include directory")
set(SUITE_UID_INSTALL_DIR share/suite/uid CACHE PATH "Where the UID files are installed")
function(add_uid name)
    cmake_parse_arguments(U "" "" "SOURCES" ${ARGN})
    set(outs)
    foreach(src ${U_SOURCES})
        get_filename_component(base ${src} NAME_WE)
        get_filename_component(abs ${src} ABSOLUTE)
        set(out ${SUITE_UID_DIR}/${base}.uid)
        add_custom_command(OUTPUT ${out}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${SUITE_UID_DIR}
            COMMAND ${SUITE_UIL} -o ${out} -I${SUITE_UIL_INCLUDE} ${abs}
            DEPENDS ${abs}
            COMMENT "uil ${base}.uil")
        list(APPEND outs ${out})
    endforeach()
    add_custom_target(${name} ALL DEPENDS ${outs})
    install(FILES ${outs} DESTINATION ${SUITE_UID_INSTALL_DIR})
endfunction()

# add_app_defaults(CLASS FILE)
# The application defaults of CLASS, copied to build/share/app-defaults/CLASS
# (XFILESEARCHPATH=<build>/share/app-defaults/%N) and installed beside the
# other classes.
set(SUITE_APPDEFAULTS_DIR ${CMAKE_BINARY_DIR}/share/app-defaults)
set(SUITE_APPDEFAULTS_INSTALL_DIR /etc/X11/app-defaults CACHE PATH
    "Where the application defaults are installed")
function(add_app_defaults class file)
    get_filename_component(abs ${file} ABSOLUTE)
    configure_file(${abs} ${SUITE_APPDEFAULTS_DIR}/${class} COPYONLY)
    install(FILES ${abs} DESTINATION ${SUITE_APPDEFAULTS_INSTALL_DIR} RENAME ${class})
endfunction()
