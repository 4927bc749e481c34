# Run after a test binary is linked: lists its cases and writes one ctest entry per suite, so
# that a suite runs as one process (one start, one QApplication) while ctest still spreads the
# suites over the machine; a suite of fault trials gets an entry per case. Each entry writes gtest's XML, from which cmake/list_results.cmake
# names every case.
#   -D EXE=<binary> -D NAME=<target> -D OUT=<file.cmake> -D RESULTS=<folder> -D WORKDIR=<folder>
#   -D SERIAL=<suites that time a real line, separated by commas> -D ENV=<a=b>
#   -D LONG=<suites as long as a slice of the fault trials, separated by commas>
#   -D TIMEOUT=<seconds>
#   -D COST=<weight of one case>
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status
  WORKING_DIRECTORY "${WORKDIR}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NAME}: listing its tests failed (${status}):\n${listing}${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(count_${suite} 0)
  elseif(line MATCHES "^  ([^ ]+)" AND suite)
    math(EXPR count_${suite} "${count_${suite}} + 1")
    list(APPEND cases_${suite} "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT suites)
  message(FATAL_ERROR "${NAME}: no test found in the listing:\n${listing}")
endif()

string(REPLACE "," ";" SERIAL "${SERIAL}")
string(REPLACE "," ";" LONG "${LONG}")
set(script "# Made by discover_suites.cmake from ${EXE}\n")
# The fault trials run every seam of a step under every fault, a slice of a step's table a case:
# each case is an entry of its own, spread over the machine like the suites.
# A trial forks a child at every seam: each fork copies the page tables of the test process and
# then every page either process writes, and under the sanitizers their quarantine of freed
# memory adds to both. A trial's entry keeps the last megabyte freed (about 30% less time than
# with the binary's own 32 MB). Without the sanitizers the variable is not read.
set(trial_env "ASAN_OPTIONS=quarantine_size_mb=1")
set(entries "")
foreach(suite IN LISTS suites)
  if(suite MATCHES "Trials$")
    foreach(case IN LISTS cases_${suite})
      list(APPEND entries "${suite}.${case}")
      set(filter_${suite}.${case} "${suite}.${case}")
      set(suite_${suite}.${case} "${suite}")
      set(env_${suite}.${case} "${trial_env}")
      set(count_${suite}.${case} 1000)  # started first: each is one of the longest entries
    endforeach()
  else()
    list(APPEND entries "${suite}")
    set(filter_${suite} "${suite}.*")
    set(suite_${suite} "${suite}")
    if(suite IN_LIST LONG)
      set(count_${suite} 1000)  # started with the trials
    endif()
  endif()
endforeach()
foreach(entry IN LISTS entries)
  set(suite "${suite_${entry}}")
  set(test "${NAME}.${entry}")
  string(REPLACE "/" "_" xml "${test}")
  string(APPEND script
    "add_test([==[${test}]==] [==[${EXE}]==] [==[--gtest_filter=${filter_${entry}}]==]"
    " [==[--gtest_output=xml:${RESULTS}/${xml}.xml]==])\n"
    "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==]"
    " TIMEOUT ${TIMEOUT}")
  if(COST)
    math(EXPR cost "${count_${entry}} * ${COST}")
    string(APPEND script " COST ${cost}")
  endif()
  if(suite IN_LIST SERIAL)
    string(APPEND script " RUN_SERIAL TRUE")
  endif()
  set(environment "${ENV}")
  if(env_${entry})
    list(APPEND environment "${env_${entry}}")
  endif()
  if(environment)
    string(APPEND script " ENVIRONMENT [==[${environment}]==]")
  endif()
  string(APPEND script ")\n")
endforeach()
file(WRITE "${OUT}" "${script}")
