# Each module of a folder keeps its build lines in a `module.cmake` of its own,
# so modules can be added without touching a shared list.
function(lintavel_include_modules dir)
  file(GLOB fragments CONFIGURE_DEPENDS "${dir}/*/module.cmake" "${dir}/module.cmake")
  list(SORT fragments)
  foreach(fragment IN LISTS fragments)
    include("${fragment}")
  endforeach()
endfunction()

# Adds every direct subfolder of `dir` that has a CMakeLists.txt.
function(lintavel_add_subdirectories dir)
  if(NOT IS_DIRECTORY "${dir}")
    return()
  endif()
  file(GLOB children CONFIGURE_DEPENDS LIST_DIRECTORIES true "${dir}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()

# A GoogleTest executable registered with CTest, labelled "unit" unless LABELS says otherwise.
function(lintavel_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE LINTAVEL_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
  # gtest_discover_tests splits a list of labels into separate properties, keeping only the first;
  # a test file included after the discovered tests sets the whole list.
  list(LENGTH ARG_LABELS label_count)
  if(label_count GREATER 1)
    set(labels_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
    file(WRITE "${labels_file}"
         "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_file}")
  endif()
endfunction()

# Declares the library of one source folder (an "area"): its modules add their sources through
# `module.cmake` fragments.
function(lintavel_add_area target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_library(${target} STATIC)
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  lintavel_include_modules("${CMAKE_CURRENT_SOURCE_DIR}")
  get_target_property(sources ${target} SOURCES)
  if(NOT sources)
    target_sources(${target} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
  endif()
endfunction()
