# SPDX-License-Identifier: MIT
# Read by ctest after the lists of discovered unit tests: adds the smoke label to each, keeping the
# label each already has (the discovery gives a test one label only).
foreach(test IN LISTS quillomar_unit_tests_TESTS)
  set_tests_properties("${test}" PROPERTIES LABELS "unit;smoke")
endforeach()
foreach(test IN LISTS quillomar_thread_tests_TESTS)
  set_tests_properties("${test}" PROPERTIES LABELS "unit-threads;smoke")
endforeach()
