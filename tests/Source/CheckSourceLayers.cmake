# The layer check itself: on the fixture tree it reports the include of a higher layer (one of them
# in angle brackets), the includes of a library not linked (one of them of a header it generates), a
# library of src linked PUBLIC, and the Rooms table's drift from the links (a name missing, a name
# extra, a row without a library, a library without a row), and nothing else (a module's include of
# its facility, a header generated outside the layers, Qt's and the system's headers in angle
# brackets, a private link and a declared include pass).
execute_process(COMMAND ${PYTHON} ${CHECK} ${FIXTURES}/libraries.tsv ${FIXTURES} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "expected the checker to fail on the fixture, got ${rc}:\n${out}")
endif()
set(expected
    "src/Services/Store/Store.cpp:2: Features/Capture/CaptureModel.h: services_store includes a higher layer features_capture\n"
    "src/Services/Store/Store.cpp:6: Features/Share/ShareModel.h: services_store includes a higher layer features_share\n"
    "src/Services/Store/Store.cpp:3: Platform/Sound/Texts/Alerts.h: services_store does not link platform_sound\n"
    "src/Services/Store/Store.cpp:4: Services/Log/Log.h: services_store does not link services_log\n"
    "features_capture links services_store PUBLIC: name it in DEPENDS\n"
    "ARCHITECTURE.md:7: src/Features/Capture: may use names Services/Log, which none of its libraries links\n"
    "ARCHITECTURE.md:12: src/Services/Gone: a row for a folder without a library\n"
    "ARCHITECTURE.md:13: src/Services/Store: may use lacks Platform/Foundation, which its libraries link\n"
    "ARCHITECTURE.md: src/Services/Log holds a library but has no row in the Rooms table\n")
string(JOIN "" expected ${expected})
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "expected:\n${expected}got:\n${out}")
endif()
