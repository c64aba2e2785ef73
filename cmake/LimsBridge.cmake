# Helpers so that each subsystem's CMakeLists.txt only names itself, its
# dependencies and (for tests) nothing at all.

# limsbridge_layers(name=level ...): records the layer of each subsystem.
function(limsbridge_layers)
  foreach(pair ${ARGN})
    string(REPLACE "=" ";" parts "${pair}")
    list(GET parts 0 name)
    list(GET parts 1 level)
    set_property(GLOBAL PROPERTY LIMSBRIDGE_LAYER_${name} ${level})
  endforeach()
endfunction()

# limsbridge_one_way(from to): declares that subsystem `from` may use `to`
# although both sit on one layer; the reverse stays refused, so that two
# subsystems of a layer can never depend on each other.
function(limsbridge_one_way from to)
  set_property(GLOBAL APPEND PROPERTY LIMSBRIDGE_ONE_WAY_${from} ${to})
endfunction()

# Refuses a dependency on a subsystem of a higher layer, and one on a
# subsystem of the same layer that is not declared one-way.
function(limsbridge_check_layers name)
  get_property(own GLOBAL PROPERTY LIMSBRIDGE_LAYER_${name})
  if(own STREQUAL "")
    message(FATAL_ERROR "subsystem '${name}' has no layer")
  endif()
  get_property(one_way GLOBAL PROPERTY LIMSBRIDGE_ONE_WAY_${name})
  foreach(dep ${ARGN})
    get_property(theirs GLOBAL PROPERTY LIMSBRIDGE_LAYER_${dep})
    if(theirs STREQUAL "")
      message(FATAL_ERROR "'${name}' depends on unknown subsystem '${dep}'")
    endif()
    if(theirs GREATER own)
      message(FATAL_ERROR "'${name}' (layer ${own}) may not depend on '${dep}' (layer ${theirs})")
    endif()
    if(theirs EQUAL own AND NOT dep STREQUAL name AND NOT dep IN_LIST one_way)
      message(FATAL_ERROR "'${name}' may not depend on '${dep}': both sit on layer ${own}, and only a "
                          "dependency declared with limsbridge_one_way(${name} ${dep}) may join them")
    endif()
  endforeach()
endfunction()

# limsbridge_add_library(NAME DEPENDS sub... LIBS external...)
# Builds src/<NAME> into the static library lb_<NAME> from the sources in its folder.
function(limsbridge_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LIBS" ${ARGN})
  limsbridge_check_layers(${name} ${ARG_DEPENDS})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(lb_${name} STATIC ${sources})
  target_include_directories(lb_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  set(deps)
  foreach(dep ${ARG_DEPENDS})
    list(APPEND deps lb_${dep})
  endforeach()
  target_link_libraries(lb_${name} PUBLIC ${deps} ${ARG_LIBS})
  set_property(GLOBAL PROPERTY LIMSBRIDGE_DEPENDS_${name} ${ARG_DEPENDS})
  limsbridge_precompile_qt(lb_${name})
endfunction()

# limsbridge_precompile_qt(target): the Qt headers nearly every source of a
# library includes, parsed once per library instead of once per source; the
# widget headers too where the target links Qt's widgets.
function(limsbridge_precompile_qt target)
  target_precompile_headers(${target} PRIVATE <QByteArray> <QDateTime> <QHash> <QList> <QString> <QStringList>
                            <QVariant>)
  get_target_property(links ${target} LINK_LIBRARIES)
  if(links AND "Qt6::Widgets" IN_LIST links)
    target_precompile_headers(${target} PRIVATE <QDialog> <QGroupBox> <QLabel> <QLineEdit> <QToolBar>
                              <QVBoxLayout>)
  endif()
endfunction()

# The gtest filter that selects every case of the given suites, plain,
# parameterized (Instance/Suite.Case/N) and typed (Suite/N.Case).
function(limsbridge_suite_filter out)
  set(patterns)
  foreach(suite ${ARGN})
    list(APPEND patterns "${suite}.*" "*/${suite}.*" "${suite}/*")
  endforeach()
  list(JOIN patterns ":" filter)
  set(${out} "${filter}" PARENT_SCOPE)
endfunction()

# limsbridge_add_tests(subsystem [ODBC_RUNS] [MAIN lib] [SLOW regex...] [LIBS extra...]):
# builds every tests/<subsystem>/test_*.cpp, with the folder's shared helpers
# (*.cpp without the test_ prefix), into one executable <subsystem>_tests,
# linked with the subsystem library and the main MAIN (default lb_testmain).
# A test file added to the folder needs no change here: the glob finds it
# at the next build. CTest runs each case in a process of its own, as
# <subsystem>.<Suite>.<Case>, labelled with the subsystem's name, and with
# -C whole the executable once whole, as <subsystem>_tests.
# The cases of a file that uses CloudServiceSubstitute hold the lock of port
# 443, which one process at a time may listen on.
# With ODBC_RUNS, each case of a file that works through the test environment
# of the plant database or the laboratory fixture runs a second time with
# those databases reached through ODBC drivers: psqlODBC as the SQL Server and
# Oracle providers, the SQLite ODBC driver (named <subsystem>_odbc.<Suite>.<Case>,
# labels <subsystem> and odbc).
# Cases whose <Suite>.<Case> matches a SLOW expression start first, so that
# a parallel run does not end waiting for one of them.
function(limsbridge_add_tests subsystem)
  cmake_parse_arguments(ARG "ODBC_RUNS" "MAIN" "SLOW;LIBS" ${ARGN})
  if(NOT ARG_MAIN)
    set(ARG_MAIN lb_testmain)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER helpers EXCLUDE REGEX "/test_[^/]*\\.cpp$")
  set(exe ${subsystem}_tests)
  add_executable(${exe} ${tests} ${helpers})
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${exe} PRIVATE lb_${subsystem} lb_testsupport ${ARG_LIBS} GTest::gtest GTest::gmock
                                       ${ARG_MAIN})
  # Most of a test file's compile time is spent in these headers; parsed once
  # per executable, they no longer are.
  target_precompile_headers(${exe} PRIVATE <gtest/gtest.h> <QDateTime> <QFile> <QHash> <QList> <QObject>
                            <QSqlDatabase> <QSqlQuery> <QString> <QStringList> <QTemporaryDir> <QVariant>)

  # The suites of each file, sorted by what their cases need.
  set(locked)
  set(odbc)
  foreach(test ${tests})
    file(READ ${test} content)
    string(REGEX MATCHALL "[^A-Za-z0-9_](TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\([ \t\r\n]*[A-Za-z0-9_]+"
                 found "${content}")
    set(suites)
    foreach(macro ${found})
      string(REGEX REPLACE ".*\\([ \t\r\n]*" "" suite "${macro}")
      list(APPEND suites ${suite})
    endforeach()
    if(content MATCHES "CloudServiceSubstitute")
      list(APPEND locked ${suites})
    endif()
    if(ARG_ODBC_RUNS AND content MATCHES "PlantDbEnvironment|DefUploadFixture|LimsFixture")
      list(APPEND odbc ${suites})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES locked)
  list(REMOVE_DUPLICATES odbc)
  set(odbc_free ${odbc})
  set(odbc_locked)
  foreach(suite ${odbc})
    if(suite IN_LIST locked)
      list(REMOVE_ITEM odbc_free ${suite})
      list(APPEND odbc_locked ${suite})
    endif()
  endforeach()

  # One discovery per kind of run; the properties are set by a script that
  # CTest reads after the discovered lists, since the discovery passes its
  # PROPERTIES on as one flat list and so loses list-valued ones.
  set(environment "QT_QPA_PLATFORM=offscreen;LIMSBRIDGE_BIN=${CMAKE_BINARY_DIR}/bin")
  set(properties_script "${CMAKE_CURRENT_BINARY_DIR}/${exe}_properties.cmake")
  set(script "")
  limsbridge_suite_filter(locked_filter ${locked})
  limsbridge_suite_filter(odbc_free_filter ${odbc_free})
  limsbridge_suite_filter(odbc_locked_filter ${odbc_locked})
  foreach(run plain locked odbc odbc_locked)
    set(prefix "${subsystem}.")
    set(labels "${subsystem}")
    set(run_environment "${environment}")
    set(lock "")
    if(run STREQUAL "plain")
      set(filter "-${locked_filter}")
    elseif(run STREQUAL "locked")
      set(filter "${locked_filter}")
      set(lock cloud_service_port_443)
    elseif(run STREQUAL "odbc")
      set(filter "${odbc_free_filter}")
    else()
      set(filter "${odbc_locked_filter}")
      set(lock cloud_service_port_443)
    endif()
    if(run MATCHES "^odbc")
      set(prefix "${subsystem}_odbc.")
      set(labels "${subsystem};odbc")
      set(run_environment "${environment};LIMSBRIDGE_TEST_ODBC=1")
    endif()
    if(filter STREQUAL "-")
      set(filter "*")
    elseif(filter STREQUAL "")
      continue()
    endif()
    gtest_discover_tests(${exe} TEST_PREFIX "${prefix}" TEST_FILTER "${filter}" TEST_LIST ${exe}_${run}
                         NO_PRETTY_TYPES NO_PRETTY_VALUES DISCOVERY_TIMEOUT 120)
    string(APPEND script "if(${exe}_${run})\n"
                         "  set_tests_properties(\${${exe}_${run}} PROPERTIES LABELS \"${labels}\"\n"
                         "    ENVIRONMENT \"${run_environment}\")\n")
    if(lock)
      string(APPEND script "  set_tests_properties(\${${exe}_${run}} PROPERTIES RESOURCE_LOCK ${lock})\n")
    endif()
    foreach(slow ${ARG_SLOW})
      string(APPEND script "  foreach(name IN LISTS ${exe}_${run})\n"
                           "    if(name MATCHES [=[^[^.]+\\.${slow}$]=])\n"
                           "      set_tests_properties(\${name} PROPERTIES COST 1000)\n"
                           "    endif()\n"
                           "  endforeach()\n")
    endforeach()
    string(APPEND script "endif()\n")
  endforeach()
  file(WRITE "${properties_script}" "${script}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${properties_script}")

  # The whole executable in one process, every case after the other, as it
  # runs by hand without a filter: what a case leaves behind in the process (a
  # hook, a timer, a changed setting) fails a later case here, which the runs
  # of one case per process never show. It exists only under the configuration
  # "whole" (ctest -C whole -L whole, the last phase of scripts/test), so that
  # a plain ctest runs each case once.
  add_test(NAME ${exe} CONFIGURATIONS whole COMMAND ${exe} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${exe} PROPERTIES LABELS "whole;${subsystem}" ENVIRONMENT "${environment}")
  if(locked)
    set_tests_properties(${exe} PROPERTIES RESOURCE_LOCK cloud_service_port_443)
  endif()
endfunction()
