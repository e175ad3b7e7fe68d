# The repeatable runs of the fuzz targets, as tests labelled "fuzz": each
# replays its committed corpus, then explores a fixed number of inputs from a
# fixed seed, so that a commit always gets the same verdict. The numbers keep
# each run to about a minute on an idle machine.
set(PELLAMOR_FUZZ_RUNS tokenfile 210000 conditions 150000 cellfile 45000 road 6000)
get_filename_component(fuzzBuild ${PELLAMOR_FUZZ_BUILD_DIR} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
list(LENGTH PELLAMOR_FUZZ_RUNS count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET PELLAMOR_FUZZ_RUNS ${i} target)
    list(GET PELLAMOR_FUZZ_RUNS ${j} runs)
    add_test(NAME fuzz.${target}
             COMMAND bash ${CMAKE_SOURCE_DIR}/fuzz/run-fixed.sh ${fuzzBuild}/fuzz/fuzz_${target} ${target} ${runs})
    # The longest tests start first.
    set_tests_properties(fuzz.${target} PROPERTIES LABELS fuzz TIMEOUT 600 COST 1000)
endforeach()
