# Runs one fuzz target for a while as a test:
#   cmake -DFUZZER=... -DCORPUS=... -DWORK=... -DSECONDS=... [-DDICTIONARY=...] -P run_fuzzer.cmake
# The checked-in corpus is only read: what the run finds goes to a fresh directory under WORK, and
# a crashing input to WORK/artifacts, which the failure names.
foreach(var FUZZER CORPUS WORK SECONDS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_fuzzer.cmake needs -D${var}=")
  endif()
endforeach()

set(words)
if(DEFINED DICTIONARY)
  set(words -dict=${DICTIONARY})
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/artifacts)
# An input that takes seconds or asks for more than half a gigabyte at once is a fault like a
# crash: nothing this platform reads from outside needs that.
execute_process(COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=20 -rss_limit_mb=2048
                        -malloc_limit_mb=512 -print_final_stats=1 -artifact_prefix=${WORK}/artifacts/ ${words}
                        ${WORK}/corpus ${CORPUS}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(GLOB found ${WORK}/artifacts/*)
  message(FATAL_ERROR "${FUZZER} failed (${status}); the input that did it: ${found}\n"
                      "Run it alone with: ${FUZZER} <that file>")
endif()
