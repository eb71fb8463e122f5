# The web-process extension that WebKit loads into every web process of the shell's web context. It
# sits in a folder of its own beside the executables, where the shell looks for it.
pkg_check_modules(LINTAVEL_WEB_PROCESS REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1)
# Of the portable code it takes only the reading of answer scripts and the answers kept for a cached
# document, which need nothing but the standard library.
add_library(lintavel_web_process MODULE ${CMAKE_CURRENT_LIST_DIR}/host_poster.cpp
                                        ${CMAKE_SOURCE_DIR}/src/platform/kept_answers.cpp
                                        ${CMAKE_SOURCE_DIR}/src/platform/page_answer.cpp)
target_include_directories(lintavel_web_process PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(lintavel_web_process PRIVATE PkgConfig::LINTAVEL_WEB_PROCESS)
# WebKit's web process carries no sanitizer runtime: under a sanitizer preset the module is built
# and linked without one, or the process would refuse it (or load a runtime that must come first)
# and no page would load.
target_compile_options(lintavel_web_process PRIVATE -fno-sanitize=all)
target_link_options(lintavel_web_process PRIVATE -fno-sanitize=all)
set_target_properties(lintavel_web_process PROPERTIES LIBRARY_OUTPUT_DIRECTORY
                                                      "${CMAKE_BINARY_DIR}/web-process-extensions")
add_dependencies(lintavel_platform_gtk lintavel_web_process)

# For executables built elsewhere than the product's folder (test and benchmark probes): the shell
# finds the extension through a link beside them.
function(lintavel_link_web_process_extension target)
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -E create_symlink "${CMAKE_BINARY_DIR}/web-process-extensions"
                             "$<TARGET_FILE_DIR:${target}>/web-process-extensions")
endfunction()
