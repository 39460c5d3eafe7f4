# kavvo_library(<name> <folder> [DEPS <targets...>])
# One static library per source folder; every .cpp in the folder (not below) is part of it,
# so adding a class never needs an edit here. A folder without sources yet becomes an
# INTERFACE library, so that dependents link it all the same.
function(kavvo_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h ${folder}/*.qrc)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(has_cpp FALSE)
  foreach(s IN LISTS sources)
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    target_compile_definitions(${name} PRIVATE QT_NO_KEYWORDS)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

set(KAVVO_TEST_ENV
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
  "ASAN_OPTIONS=detect_odr_violation=0"
  "UBSAN_OPTIONS=print_stacktrace=1")

# kavvo_test(<folder> <libraries...>)
# One GoogleTest binary per tested source folder: every .cpp in tests/<folder> runs headless
# (offscreen); every .cpp in tests/<folder>/x11 forms a second binary, labelled x11, that
# needs a real X server (the test command runs it under xvfb-run).
function(kavvo_test folder)
  # gtest_discover_tests hands PROPERTIES through seven list expansions (CMake 3.25) before
  # set_tests_properties sees them, and each takes one backslash off an escaped ";". Escaped
  # this way, the environment arrives as one ENVIRONMENT value, not as more property names.
  set(escaped_semicolon "\\\\\\\\\\\\\\;")
  string(REPLACE ";" "${escaped_semicolon}" test_env "${KAVVO_TEST_ENV}")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(sources)
    set(target kavvo_${folder}_tests)
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE kavvo_testsupport ${ARGN})
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen${escaped_semicolon}${test_env}" TIMEOUT 300)
  endif()
  file(GLOB x11_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/x11/*.cpp)
  if(x11_sources)
    set(target kavvo_${folder}_x11_tests)
    add_executable(${target} ${x11_sources})
    target_link_libraries(${target} PRIVATE kavvo_testsupport ${ARGN})
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb${escaped_semicolon}${test_env}" LABELS x11 TIMEOUT 300)
  endif()
endfunction()
