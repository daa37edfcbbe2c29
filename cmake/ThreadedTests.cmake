# The build of the threaded tests alone (LY_TSAN): tests/threaded/ runs real
# threads of the Qt dispatch engine against each other under ThreadSanitizer,
# which cannot share a build with AddressSanitizer. Nothing else is built:
# every target defined so far is left out of "all", so only the libraries the
# tests link are compiled.
#
# A new threaded test is a file in tests/threaded/ (it is part of lanye_tests
# too); when it needs a library that is not listed here, add it to this line.
set(LY_THREADED_TEST_LIBRARIES lanye_input lanye_focus lanye_sim lanye_windowswitcher)

get_property(ly_defined_targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
set_target_properties(${ly_defined_targets} PROPERTIES EXCLUDE_FROM_ALL ON)

enable_testing()
find_package(GTest REQUIRED)
file(GLOB threaded_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/threaded/*.cpp)
add_executable(lanye_thread_tests ${threaded_sources} ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp
                                  ${CMAKE_SOURCE_DIR}/tests/support/LYTestHelper.cpp)
target_include_directories(lanye_thread_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(lanye_thread_tests PRIVATE ${LY_THREADED_TEST_LIBRARIES} GTest::gtest)
# Each run meets other interleavings; twenty take seconds.
add_test(NAME lanye_thread_tests COMMAND lanye_thread_tests --gtest_repeat=20)
