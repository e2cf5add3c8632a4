# Runs a compiler and passes when it rejects the file with an error of
# the code itself, not of a missing file or a bad command line.
#   cmake -DCOMMAND=<compiler;args...> -P expect_error.cmake
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0)
  message(FATAL_ERROR "compiled, and must not:\n${COMMAND}")
endif()
if(out MATCHES "No such file|fatal error|unrecognized|unknown argument")
  message(FATAL_ERROR "rejected for the wrong reason:\n${out}")
endif()
if(NOT out MATCHES "error")
  message(FATAL_ERROR "failed without a compile error:\n${out}")
endif()
