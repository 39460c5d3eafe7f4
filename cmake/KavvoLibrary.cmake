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
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    target_compile_definitions(${name} PRIVATE QT_NO_KEYWORDS)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# kavvo_test(<folder> <libraries...>)
# One GoogleTest binary per tested source folder: every .cpp in tests/<folder> runs headless
# (offscreen); every .cpp in tests/<folder>/x11 forms a second binary, labelled x11, that
# needs a real X server (the test command runs it under xvfb-run). Each binary compiles the
# shared main and the sanitizer defaults itself, so that the Qt platform and the sanitizer
# options hold however the binary is started (ctest, by hand, or a debugger).
function(kavvo_test folder)
  string(REPLACE "/" "_" name ${folder})
  kavvo_test_binary(kavvo_${name}_tests offscreen "" ${folder}/*.cpp ${ARGN})
  kavvo_test_binary(kavvo_${name}_x11_tests xcb x11 ${folder}/x11/*.cpp ${ARGN})
endfunction()

function(kavvo_test_binary target platform label pattern)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources}
    ${PROJECT_SOURCE_DIR}/tests/support/main/TestMain.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/main/SanitizerOptions.cpp)
  target_link_libraries(${target} PRIVATE kavvo_testsupport ${ARGN})
  target_compile_definitions(${target} PRIVATE
    KAVVO_TEST_PLATFORM="${platform}"
    KAVVO_LSAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tests/lsan.supp")
  set(properties TIMEOUT 300)
  if(label)
    list(APPEND properties LABELS ${label})
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
