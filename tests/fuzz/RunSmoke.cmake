# One short fuzz run: the seed corpus first, then RUNS mutated inputs.
# Fixed seed, so a failure here repeats on the next run.
foreach(_var HARNESS RUNS WORK_DIR CORPUS_DIR)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "RunSmoke.cmake needs -D${_var}=...")
  endif()
endforeach()
if(NOT IS_DIRECTORY "${CORPUS_DIR}")
  message(FATAL_ERROR "No seed corpus at ${CORPUS_DIR}")
endif()

file(REMOVE_RECURSE "${WORK_DIR}" "${WORK_DIR}-home")
file(MAKE_DIRECTORY "${WORK_DIR}" "${WORK_DIR}-home")
# A home of the run's own, beside the corpus folder (libFuzzer reads all
# below that): nothing of the run reaches the user's.
set(ENV{HOME} "${WORK_DIR}-home")
foreach(_xdg CONFIG DATA STATE CACHE)
  set(ENV{XDG_${_xdg}_HOME} "${WORK_DIR}-home/${_xdg}")
endforeach()
execute_process(
  COMMAND "${HARNESS}" -runs=${RUNS} -seed=1 -max_total_time=240
          -artifact_prefix=${WORK_DIR}/ "${WORK_DIR}" "${CORPUS_DIR}"
  RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${HARNESS} failed (${_result}); the input is under ${WORK_DIR}")
endif()
