# The layer check itself: on the fixture tree it reports the include of a higher layer and the
# includes of a library not linked (one of them of a header it generates), and nothing else (a
# module's include of its facility, a header generated outside the layers and a declared include
# pass).
execute_process(COMMAND ${PYTHON} ${CHECK} ${FIXTURES}/libraries.tsv ${FIXTURES} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "expected the checker to fail on the fixture, got ${rc}:\n${out}")
endif()
set(expected
    "src/Services/Store/Store.cpp:2: Features/Capture/CaptureModel.h: services_store includes a higher layer features_capture\n"
    "src/Services/Store/Store.cpp:3: Platform/Sound/Texts/Alerts.h: services_store does not link platform_sound\n"
    "src/Services/Store/Store.cpp:4: Services/Log/Log.h: services_store does not link services_log\n")
string(JOIN "" expected ${expected})
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "expected:\n${expected}got:\n${out}")
endif()
