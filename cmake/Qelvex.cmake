# Shared build rules. Every target of ours goes through qelvex_target so that
# warnings, sanitizers and output places are set in one spot.

function(qelvex_add_dir_if_present dir)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_BINARY_DIR}/tree/${dir})
  endif()
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt, in
# name order.
function(qelvex_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

function(qelvex_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(QELVEX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(QELVEX_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(QELVEX_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
endfunction()

# qelvex_platform_library(NAME) builds Platform/NAME/src/*.cpp into the
# shared library libNAME.so, with Platform/NAME/include public.
function(qelvex_platform_library name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  add_library(${name} SHARED ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  set_target_properties(${name} PROPERTIES BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
  qelvex_target(${name})
  qelvex_install_library(${name})
endfunction()

# Installed trees mirror the build's: PREFIX/bin, PREFIX/lib and
# PREFIX/plugins, each finding the others relative to itself.
function(qelvex_install_library name)
  install(TARGETS ${name} LIBRARY DESTINATION lib)
endfunction()

# qelvex_program(NAME SOURCES ... LIBS ... [INSTALL]) builds build/bin/NAME;
# INSTALL puts it into PREFIX/bin with `cmake --install`.
function(qelvex_program name)
  cmake_parse_arguments(P "INSTALL" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  set_target_properties(${name} PROPERTIES BUILD_RPATH "$ORIGIN/../lib" INSTALL_RPATH "$ORIGIN/../lib")
  qelvex_target(${name})
  if(P_INSTALL)
    install(TARGETS ${name} RUNTIME DESTINATION bin)
  endif()
endfunction()

# qelvex_test(NAME SOURCES ... LIBS ... [LABELS ...]) builds a GoogleTest
# program under build/tests and registers its cases with ctest.
function(qelvex_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_RPATH "$ORIGIN/../lib")
  target_compile_definitions(${name} PRIVATE
    QELVEX_BUILD_DIR="${CMAKE_BINARY_DIR}"
    QELVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  qelvex_target(${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
endfunction()

# qelvex_bench(NAME SOURCES ... LIBS ...) builds build/bench/NAME.
function(qelvex_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench/support)
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
    BUILD_RPATH "$ORIGIN/../lib")
  target_compile_definitions(${name} PRIVATE QELVEX_BUILD_DIR="${CMAKE_BINARY_DIR}")
  qelvex_target(${name})
endfunction()

# qelvex_fuzz(NAME SOURCES ... LIBS ...) builds build/fuzz/NAME, a libFuzzer
# target. Sources listed here rather than linked carry the instrumentation.
function(qelvex_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  qelvex_target(${name})
endfunction()
