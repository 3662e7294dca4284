# Seed corpus of the fuzz targets, from the test fixtures, the examples and the
# seed netlists of fuzz/seeds (small circuits that reach the reduction with
# every kind of card).
# cmake -DSOURCE_DIR=<repo> -DCORPUS_DIR=<dir> -DEXCHANGE_SEEDS=<program> -P collect_seeds.cmake
#
#   <dir>/fuzz_netlist_files: every netlist (.sp, .int), every set of
#                             fixture exchange files joined into one input, and
#                             the exchange files that the parser makes of the
#                             linear fixture netlists
#   <dir>/fuzz_reduce:        the netlists of at most 4 KiB
#
# The fuzzers add what they find to these directories; a new collection keeps
# those inputs and refreshes the fixtures.

foreach(var SOURCE_DIR CORPUS_DIR EXCHANGE_SEEDS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "collect_seeds.cmake: ${var} is not set")
  endif()
endforeach()

set(files_dir ${CORPUS_DIR}/fuzz_netlist_files)
set(reduce_dir ${CORPUS_DIR}/fuzz_reduce)
file(MAKE_DIRECTORY ${files_dir} ${reduce_dir})

file(GLOB_RECURSE netlists
  ${SOURCE_DIR}/tests/data/*.sp ${SOURCE_DIR}/tests/data/*.int ${SOURCE_DIR}/examples/*.sp
  ${SOURCE_DIR}/fuzz/seeds/*.sp)
set(linear_netlists)
foreach(netlist ${netlists})
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${netlist})
  string(REPLACE "/" "_" seed_name ${rel})
  file(READ ${netlist} text)
  string(LENGTH "${text}" length)
  configure_file(${netlist} ${files_dir}/${seed_name} COPYONLY)
  if(length LESS_EQUAL 4096)
    configure_file(${netlist} ${reduce_dir}/${seed_name} COPYONLY)
  endif()
  # A nonlinear device card ends the parser's process: such fixtures give no
  # exchange seed.
  if(NOT text MATCHES "(^|\n)[ \t]*[DdMmQqJj]")
    list(APPEND linear_netlists ${netlist})
  endif()
endforeach()

# Fixture exchange files kept as they are: <stem>.data with its three matrices.
file(GLOB_RECURSE summaries ${SOURCE_DIR}/tests/data/*.data)
foreach(summary ${summaries})
  string(REGEX REPLACE "\\.data$" "" stem ${summary})
  if(EXISTS ${stem}.dataG AND EXISTS ${stem}.dataC AND EXISTS ${stem}.dataB)
    file(READ ${summary} data)
    file(READ ${stem}.dataG g)
    file(READ ${stem}.dataC c)
    file(READ ${stem}.dataB b)
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${stem})
    string(REPLACE "/" "_" seed_name ${rel})
    file(WRITE ${files_dir}/${seed_name}.fixture.exchange "%%exchange\n${data}%%\n${g}%%\n${c}%%\n${b}")
  endif()
endforeach()

if(linear_netlists)
  execute_process(COMMAND ${EXCHANGE_SEEDS} ${files_dir} ${linear_netlists} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "fuzz_exchange_seeds failed with ${status}")
  endif()
endif()

list(LENGTH netlists n_netlists)
message(STATUS "fuzz seed corpus: ${n_netlists} netlists collected into ${CORPUS_DIR}")
